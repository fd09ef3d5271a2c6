// Fuzz target: a table as the client decodes it.
//
// Whatever decodes must be a rectangular table that encodes again and
// decodes to the same table, and whose every cell can be read through the
// table's convenience reads. A refused table is a ProtocolError; nothing else
// may escape, crash or leak.

#include "wire/datatable.h"
#include "wire/json.h"
#include "wire/tablecodec.h"

#include <cstdint>
#include <stdexcept>
#include <string>

using namespace tarsel;

namespace {

bool sameCell(const DataColumn &a, const DataColumn &b, std::size_t r)
{
    if (a.isNull(r) != b.isNull(r)) return false;
    if (a.isNull(r)) return true;
    switch (a.type) {
    case FieldType::String:
    case FieldType::Blob: return a.bytesAt(r) == b.bytesAt(r);
    case FieldType::Int32: return a.int32At(r) == b.int32At(r);
    case FieldType::Int64: return a.int64At(r) == b.int64At(r);
    case FieldType::Float64:
    case FieldType::Currency:
    case FieldType::DateTime: return a.doubleAt(r) == b.doubleAt(r);
    case FieldType::Bool: return a.boolAt(r) == b.boolAt(r);
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view json(reinterpret_cast<const char *>(data), size);
    DataTable table;
    try {
        simdjson::dom::parser parser;
        wire::ReadTable(wire::ParseDocument(parser, json), table);
    } catch (const wire::ProtocolError &) {
        return 0;
    }
    table.checkShape();

    for (std::size_t r = 0; r < table.rowCount(); ++r) {
        for (const DataColumn &c : table.columns) {
            table.text(r, c.name);
            table.number(r, c.name);
            c.variantAt(r);
            try {
                table.int32(r, c.name);
            } catch (const std::out_of_range &) {
            }
        }
    }

    // A decoded table must survive the way back: what the server writes, the
    // client reads as the same table. Non-finite numbers cannot be written
    // (JSON has none); the table decoder never produces them from JSON.
    wire::JsonWriter w;
    wire::WriteTable(w, table);
    DataTable again;
    simdjson::dom::parser parser;
    wire::ReadTable(wire::ParseDocument(parser, w.take()), again);
    if (again.columns.size() != table.columns.size() || again.rowCount() != table.rowCount()) __builtin_trap();
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const DataColumn &a = table.columns[i], &b = again.columns[i];
        if (a.name != b.name || a.type != b.type) __builtin_trap();
        for (std::size_t r = 0; r < table.rowCount(); ++r)
            if (!sameCell(a, b, r)) __builtin_trap();
    }
    return 0;
}
