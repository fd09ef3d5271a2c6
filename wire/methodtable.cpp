/*
 * Finds a method's index in the generated kMethods table by a linear scan and turns the WireType,
 * Access and Mark enumerations into their short text names, each falling back to "?" for a value
 * outside its listed enumerators.
 */
#include "wire/methodtable.h"

#include "generated/methodtable_gen.h"

namespace tarsel::wire {

int FindMethod(std::string_view name)
{
    // Compares the whole name, case-sensitive. If two entries share a name, the lower index is
    // returned.
    for (int i = 0; i < kMethodCount; ++i)
        if (name == kMethods[i].name) return i;
    return -1;
}

const char *WireTypeName(WireType t)
{
    switch (t) {
    case WireType::None: return "none";
    case WireType::Text: return "text";
    case WireType::Int32: return "int32";
    case WireType::Int64: return "int64";
    case WireType::Real: return "real";
    case WireType::Bool: return "bool";
    case WireType::Object: return "object";
    case WireType::Reader: return "reader";
    case WireType::Packet: return "packet";
    case WireType::Stream: return "stream";
    }
    // Reached only for a value cast into WireType that matches none of its enumerators.
    return "?";
}

const char *AccessName(Access a)
{
    switch (a) {
    case Access::Public: return "public";
    case Access::User: return "user";
    case Access::Staff: return "staff";
    }
    return "?";
}

const char *MarkName(Mark m)
{
    switch (m) {
    // None is the one mark whose text is empty, so it stays distinct from "?", which marks an
    // unknown value.
    case Mark::None: return "";
    case Mark::Account: return "account";
    case Mark::AccountOrNone: return "account?";
    case Mark::Self: return "self";
    case Mark::Session: return "session";
    case Mark::Order: return "order";
    case Mark::OrderLine: return "orderline";
    case Mark::BasketLine: return "basketline";
    case Mark::Movement: return "movement";
    case Mark::Receipt: return "receipt";
    }
    return "?";
}

}  // namespace tarsel::wire
