/*
 * Stores statement parameters and converts their values on reading. The As... setters change type
 * and value together, while the getters go by what the variant holds and never look at dataType_.
 * AsString accepts every kind of value; the other getters convert few kinds and raise an error for
 * the rest, null included. TParams finds parameters by a linear search on the name.
 */
#include "Params.h"

#include "platform/db/DatabaseError.h"
#include "platform/os/Collation.h"

#include <charconv>
#include <sstream>

namespace korvane::db {

namespace {

[[noreturn]] void raiseConversion(const TParam& param, const char* wanted) {
    throw EDatabaseError("Parameter '" + param.Name() + "' cannot be read as " + wanted);
}

} // namespace

std::string TParam::AsString() const {
    struct Text {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(int64_t n) const { return std::to_string(n); }
        std::string operator()(double d) const {
            std::ostringstream out;
            // The stream's default precision is six significant digits: 1.5 gives "1.5", but
            // 1234567.0 gives "1.23457e+06".
            out << d;
            return out.str();
        }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
    };
    return std::visit(Text{}, value_);
}

void TParam::SetAsString(const std::string& text) {
    dataType_ = TFieldType::ftString;
    value_ = text;
}

int64_t TParam::AsInteger() const {
    if (const auto* n = std::get_if<int64_t>(&value_))
        return *n;
    if (const auto* b = std::get_if<bool>(&value_))
        return *b ? 1 : 0;
    if (const auto* s = std::get_if<std::string>(&value_)) {
        int64_t n = 0;
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
        // The whole string must be used up: "-12" is read, while "12a", " 12", "" and numbers
        // beyond 64 bits fall through to the error.
        if (ec == std::errc() && end == s->data() + s->size() && !s->empty())
            return n;
    }
    raiseConversion(*this, "an integer");
}

void TParam::SetAsInteger(int64_t number) {
    dataType_ = TFieldType::ftInteger;
    value_ = number;
}

double TParam::AsFloat() const {
    if (const auto* d = std::get_if<double>(&value_))
        return *d;
    // Integers are widened, which rounds those too large for a double's 53-bit precision. Strings
    // are not parsed here.
    if (const auto* n = std::get_if<int64_t>(&value_))
        return static_cast<double>(*n);
    raiseConversion(*this, "a number");
}

void TParam::SetAsFloat(double number) {
    dataType_ = TFieldType::ftFloat;
    value_ = number;
}

bool TParam::AsBoolean() const {
    if (const auto* b = std::get_if<bool>(&value_))
        return *b;
    raiseConversion(*this, "a boolean");
}

void TParam::SetAsBoolean(bool flag) {
    dataType_ = TFieldType::ftBoolean;
    value_ = flag;
}

void TParam::AssignValue(const TParam& source) {
    dataType_ = source.dataType_;
    value_ = source.value_;
}

TParam& TParams::CreateParam(TFieldType dataType, const std::string& name) {
    // Names are not checked for duplicates; FindParam returns the first match. Each parameter has
    // its own allocation, so references stay valid as the list grows, until Clear.
    params_.push_back(std::make_unique<TParam>(name, dataType));
    return *params_.back();
}

TParam& TParams::operator[](int index) {
    if (index < 0 || index >= Count())
        raiseDatabaseError(errors::kFieldIndexOutOfBounds, std::to_string(index));
    return *params_[static_cast<size_t>(index)];
}

const TParam& TParams::operator[](int index) const {
    // Shares the bounds check of the other overload, which changes nothing, so casting const away
    // does no harm.
    return const_cast<TParams&>(*this)[index];
}

TParam* TParams::FindParam(std::string_view name) const {
    for (const auto& param : params_)
        if (compareTextIgnoringAsciiCase(param->Name(), name) == 0)
            return param.get();
    return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) const {
    TParam* param = FindParam(name);
    if (!param)
        raiseDatabaseError(errors::kParamNotFound, name);
    return *param;
}

void TParams::AssignValues(const TParams& source) {
    // Parameters here without a namesake in source keep their values. If source repeats a name,
    // the last one wins.
    for (const auto& from : source.params_)
        if (TParam* to = FindParam(from->Name()))
            to->AssignValue(*from);
}

} // namespace korvane::db
