#pragma once

#include "platform/db/FieldTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvane::db {

// A named, typed value handed to a statement. A parameter without a value is null; one
// that was never given a type is ftUnknown and passed as null.
class TParam {
public:
    using Value = std::variant<std::monostate, std::string, int64_t, double, bool>;

    explicit TParam(std::string name, TFieldType dataType = TFieldType::ftUnknown)
        : name_(std::move(name)), dataType_(dataType) {}

    const std::string& Name() const { return name_; }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType dataType) { dataType_ = dataType; }
    const Value& value() const { return value_; }

    bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
    // Makes the value null and keeps the type.
    void Clear() { value_ = std::monostate{}; }

    // Text is UTF-8. Reading gives the text form of any value, empty for null.
    std::string AsString() const;
    void SetAsString(const std::string& text);
    // Reading converts a string holding a whole number; anything else raises EDatabaseError.
    int64_t AsInteger() const;
    void SetAsInteger(int64_t number);
    double AsFloat() const;
    void SetAsFloat(double number);
    bool AsBoolean() const;
    void SetAsBoolean(bool flag);

    // Takes type and value of another parameter, keeping this one's name.
    void AssignValue(const TParam& source);

private:
    std::string name_;
    TFieldType dataType_;
    Value value_;
};

// The ordered parameter list of a statement. Names match without regard to case.
class TParams {
public:
    TParam& CreateParam(TFieldType dataType, const std::string& name);
    void Clear() { params_.clear(); }
    int Count() const { return static_cast<int>(params_.size()); }
    TParam& operator[](int index);
    const TParam& operator[](int index) const;
    TParam* FindParam(std::string_view name) const;
    // The named parameter; EDatabaseError when there is none.
    TParam& ParamByName(std::string_view name) const;
    // Copies type and value from every parameter of source that has a namesake here.
    void AssignValues(const TParams& source);

private:
    std::vector<std::unique_ptr<TParam>> params_;
};

} // namespace korvane::db
