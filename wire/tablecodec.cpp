/*
 * Encodes a DataTable as one JSON object: a "columns" array of name, type and optional size; a
 * "rows" array with one array of cells per row, in column order; and "total" only for a cut table.
 * It also decodes that shape back into a DataTable. Column headers go through JsonWriter, but rows
 * are written by pointer into a scratch buffer sized from worst-case cell room and appended
 * straight to the writer's string. Reading checks each cell against its column's declared type and
 * throws ProtocolError naming the row and column.
 */
#include "wire/tablecodec.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace tarsel::wire {

namespace {

// Room a cell can take: a string escapes at most to six characters a byte.
std::size_t cellRoom(const DataColumn &c, std::size_t r)
{
    // Five characters cover "null" plus its leading comma.
    if (c.isNull(r)) return 5;
    switch (c.type) {
    case FieldType::String: return 3 + 6 * c.bytesAt(r).size();
    // Base64 length rounded up, plus a comma and quotes. For example, 5 bytes give 4 × (5/3 + 1) =
    // 8 characters.
    case FieldType::Blob: return 3 + 4 * (c.bytesAt(r).size() / 3 + 1);
    default: return 1 + kMaxRealText;
    }
}

std::size_t estimateRowsSize(const DataTable &table)
{
    const std::size_t n = table.rowCount();
    // Two outer brackets. Each row adds a comma and its own brackets, and each column adds one
    // separator per row.
    std::size_t bytes = 2 + n * (3 + table.columns.size());
    for (const auto &c : table.columns) {
        if (c.type == FieldType::String || c.type == FieldType::Blob) {
            std::size_t text = 0;
            for (std::size_t r = 0; r < n; ++r) text += c.bytesAt(r).size();
            bytes += c.type == FieldType::Blob ? text / 3 * 4 + 2 * n : text + 2 * n;
        } else {
            // Numbers, booleans and nulls are guessed at ten characters each. This is only an
            // estimate, and the string still grows if it falls short.
            bytes += 10 * n;
        }
    }
    // Adds one eighth for slack. For example, 1000 rows of one Int32 column give 2 + 4000 + 10000
    // = 14002, plus 1750, so 15752 bytes.
    return bytes + bytes / 8;
}

// The rows are the bulk of a large answer. Each row is written through a
// pointer into a small scratch area with room for the whole row, then
// appended to the output at once; the output is reserved for an estimate of
// the whole table first, so that it grows (and copies) rarely, and no page of
// it is written twice.
void writeRows(std::string &out, const DataTable &table, bool asciiOnly)
{
    out.reserve(out.size() + estimateRowsSize(table));
    // Room of a row: fixed for numbers, booleans and nulls; by length for texts.
    std::size_t fixedRoom = 3;
    std::vector<const DataColumn *> textColumns;
    for (const auto &c : table.columns) {
        if (c.type == FieldType::String || c.type == FieldType::Blob)
            textColumns.push_back(&c);
        else
            fixedRoom += 1 + kMaxRealText;
    }
    std::string scratch;
    const std::size_t n = table.rowCount();
    for (std::size_t r = 0; r < n; ++r) {
        std::size_t need = fixedRoom;
        for (const DataColumn *c : textColumns) need += cellRoom(*c, r);
        // The scratch buffer never shrinks and starts at 4096 bytes. Only a row larger than every
        // earlier one reallocates it, and all writes below stay within need.
        if (scratch.size() < need) scratch.resize(std::max(need, std::size_t(4096)));
        char *const start = scratch.data();
        char *p = start;
        // The outer '[' was already written by WriteTable, so every row except the first begins
        // with a separator.
        if (r > 0) *p++ = ',';
        *p++ = '[';
        bool first = true;
        for (const auto &c : table.columns) {
            if (!first) *p++ = ',';
            first = false;
            if (c.isNull(r)) {
                std::memcpy(p, "null", 4);
                p += 4;
                continue;
            }
            switch (c.type) {
            case FieldType::String: p = WriteJsonString(p, c.bytesAt(r), asciiOnly); break;
            // The 24-character limit holds any int64 with its sign and fits inside the
            // kMaxRealText room reserved per cell.
            case FieldType::Int32: p = std::to_chars(p, p + 24, c.int32At(r)).ptr; break;
            case FieldType::Int64: p = std::to_chars(p, p + 24, c.int64At(r)).ptr; break;
            case FieldType::Float64:
            case FieldType::Currency:
            // Currency and DateTime are held as doubles and written like Float64. A non-finite
            // value throws EncodeError from FormatReal after earlier rows have been appended.
            case FieldType::DateTime: p = FormatReal(p, c.doubleAt(r)); break;
            case FieldType::Bool:
                if (c.boolAt(r)) {
                    std::memcpy(p, "true", 4);
                    p += 4;
                } else {
                    std::memcpy(p, "false", 5);
                    p += 5;
                }
                break;
            case FieldType::Blob: {
                const std::string b64 = Base64Encode(c.bytesAt(r));
                p = WriteJsonString(p, b64, asciiOnly);
                break;
            }
            }
        }
        *p++ = ']';
        // Appends only the bytes written, not the whole scratch size.
        out.append(start, std::size_t(p - start));
    }
}

}  // namespace

void WriteTable(JsonWriter &w, const DataTable &table)
{
    // Runs before anything is written, so if it throws, the writer is left untouched.
    table.checkShape();
    w.beginObject();
    w.key("columns");
    w.beginArray();
    for (const auto &c : table.columns) {
        w.beginObject();
        w.key("name");
        w.string(c.name);
        w.key("type");
        w.string(std::string_view(FieldTypeName(c.type)));
        // Size is written only when positive. ReadTable reads a missing size as 0.
        if (c.size > 0) {
            w.key("size");
            w.int64(c.size);
        }
        w.endObject();
    }
    w.endArray();
    w.key("rows");
    // Going through raw makes the writer's sep() state see the rows array as one value, because
    // writeRows and the closing ']' bypass the writer's separators.
    w.raw("[");
    writeRows(w.str(), table, w.asciiOnly());
    w.str() += ']';
    // Only a cut answer says how many rows matched.
    if (table.isCut()) {
        w.key("total");
        w.int64(table.matchedRows);
    }
    w.endObject();
}

namespace {
// Rows count from 0. The message reads, for example: "table row 4, column price: expected a
// number".
[[noreturn]] void cellError(std::size_t row, const DataColumn &c, const char *expected)
{
    throw ProtocolError("table row " + std::to_string(row) + ", column " + c.name.toStdString() + ": expected " +
                        expected);
}
}  // namespace

void ReadTable(Element e, DataTable &out)
{
    simdjson::dom::object obj;
    if (e.get_object().get(obj)) throw ProtocolError("table: expected an object with columns and rows");
    simdjson::dom::array cols, rows;
    if (obj["columns"].get_array().get(cols)) throw ProtocolError("table: \"columns\" must be an array");
    if (obj["rows"].get_array().get(rows)) throw ProtocolError("table: \"rows\" must be an array");

    DataTable t;
    for (Element ce : cols) {
        simdjson::dom::object co;
        if (ce.get_object().get(co)) throw ProtocolError("table: each column must be an object");
        std::string_view name, type;
        // An empty name is rejected the same way as a missing one.
        if (co["name"].get_string().get(name) || name.empty())
            throw ProtocolError("table: a column has no name");
        if (co["type"].get_string().get(type)) throw ProtocolError("table: column without a type");
        const auto ft = FieldTypeFromName(type);
        if (!ft) throw ProtocolError("table: column " + std::string(name) + " has unknown type " + std::string(type));
        std::int64_t size = 0;
        // A missing or non-integer size is read as 0.
        if (co["size"].get_int64().get(size)) size = 0;  // optional
        t.columns.emplace_back(ToQString(name), *ft, int(size));
    }
    const std::size_t ncol = t.columns.size();
    const std::size_t nrow = rows.size();
    for (auto &c : t.columns) c.reserve(nrow);

    std::size_t r = 0;
    for (Element re : rows) {
        simdjson::dom::array cells;
        if (re.get_array().get(cells)) throw ProtocolError("table row " + std::to_string(r) + ": expected an array");
        // For example, with three columns a two-cell row throws "table row 0: has 2 cells,
        // expected 3".
        if (cells.size() != ncol)
            throw ProtocolError("table row " + std::to_string(r) + ": has " + std::to_string(cells.size()) +
                                " cells, expected " + std::to_string(ncol));
        std::size_t ci = 0;
        for (Element cell : cells) {
            DataColumn &c = t.columns[ci++];
            // Null is accepted in a column of any type.
            if (cell.is_null()) {
                c.appendNull();
                continue;
            }
            switch (c.type) {
            case FieldType::String: {
                std::string_view sv;
                if (cell.get_string().get(sv)) cellError(r, c, "text");
                c.appendBytes(sv);
                break;
            }
            case FieldType::Int32: {
                std::int64_t v;
                // Read as int64, then range-checked, so 3000000000 is rejected rather than
                // wrapped.
                if (cell.get_int64().get(v) || v < INT32_MIN || v > INT32_MAX) cellError(r, c, "a 32-bit integer");
                c.appendInt32(std::int32_t(v));
                break;
            }
            case FieldType::Int64: {
                std::int64_t v;
                if (cell.get_int64().get(v)) cellError(r, c, "an integer");
                c.appendInt64(v);
                break;
            }
            case FieldType::Float64:
            case FieldType::Currency:
            case FieldType::DateTime: {
                double d;
                // If reading as a double fails, the cell is read as an integer and converted.
                // Anything else is an error.
                if (cell.get_double().get(d)) {
                    std::int64_t i;
                    if (cell.get_int64().get(i)) cellError(r, c, "a number");
                    d = double(i);
                }
                c.appendDouble(d);
                break;
            }
            case FieldType::Bool: {
                bool b;
                if (cell.get_bool().get(b)) cellError(r, c, "a boolean");
                c.appendBool(b);
                break;
            }
            case FieldType::Blob: {
                std::string_view sv;
                if (cell.get_string().get(sv)) cellError(r, c, "base64 text");
                // A character outside the alphabet throws ProtocolError from Base64Decode, whose
                // message does not name the row or column.
                c.appendBytes(Base64Decode(sv));
                break;
            }
            }
        }
        ++r;
    }
    // "total" is optional (a cut answer); other members are ignored.
    std::int64_t total = 0;
    // Total is used only when it is an integer at least as large as the number of rows read. For
    // example, 50 rows with a total of 40 leave matchedRows unset.
    if (!obj["total"].get_int64().get(total) && total >= std::int64_t(nrow)) t.matchedRows = total;
    // out is replaced only after the whole table has been read, so any throw leaves it unchanged.
    out = std::move(t);
}

}  // namespace tarsel::wire
