#include "engine/sql/SqlError.h"

#include "engine/errors/NativeErrors.h"

namespace korvane::engine::sql {

void throwTokenExpected(const std::string& found, int line, int column) {
    raise<nativeError::TokenExpected>(found.c_str(), line, column);
}

void throwUnexpectedEnd(int line, int column) {
    raise<nativeError::UnexpectedEnd>(line, column);
}

void throwObjectTypeExpected(const std::string& found, int line, int column) {
    raise<nativeError::ObjectTypeExpected>(found.c_str(), line, column);
}

void throwNestedTooDeeply(int line, int column) {
    raise<nativeError::NestedTooDeeply>(line, column);
}

void throwInvalidNumericSymbol(const std::string& symbol, int line, int column) {
    raise<nativeError::InvalidNumericSymbol>(symbol.c_str(), line, column);
}

void throwParameterNotFound(const std::string& name) {
    raise<nativeError::ParameterNotFound>(name.c_str());
}

void throwBlankCommand() {
    raise<nativeError::BlankCommand>();
}

} // namespace korvane::engine::sql
