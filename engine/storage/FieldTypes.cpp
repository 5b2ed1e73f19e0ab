/*
 * Turns a declared field type into the type it is stored as, and a stored type into the bytes it
 * takes in a record. baseTypeOf comes first, since the size function and the three predicates
 * accept only its result type. No state is kept, so the answers depend on the arguments alone.
 */
#include "engine/storage/FieldTypes.h"

namespace korvane::engine {

// Several declared types share one storage type, so the mapping can't be reversed: a stored
// bftBlob may have been declared as blob, graphic or formatted memo. Code that needs the
// difference must keep the declared type as well.
TABSBaseFieldType baseTypeOf(TABSAdvancedFieldType type) {
    using A = TABSAdvancedFieldType;
    using B = TABSBaseFieldType;
    // There is no default case, so compilers that check enum switches can report a newly added
    // type that has no mapping here. A byte outside the enum, cast from a file, matches no case
    // and ends as bftUnknown.
    switch (type) {
    case A::aftChar:
        return B::bftChar;
    case A::aftString:
        return B::bftVarchar;
    case A::aftWideChar:
        return B::bftWideChar;
    case A::aftWideString:
        return B::bftWideVarchar;
    case A::aftShortint:
    case A::aftAutoIncShortint:
        return B::bftSignedInt8;
    case A::aftSmallint:
    case A::aftAutoIncSmallint:
        return B::bftSignedInt16;
    case A::aftInteger:
    case A::aftAutoInc:
    case A::aftAutoIncInteger:
        return B::bftSignedInt32;
    case A::aftLargeint:
    case A::aftAutoIncLargeint:
        return B::bftSignedInt64;
    case A::aftByte:
    case A::aftAutoIncByte:
        return B::bftUnsignedInt8;
    case A::aftWord:
    case A::aftAutoIncWord:
        return B::bftUnsignedInt16;
    case A::aftCardinal:
    case A::aftAutoIncCardinal:
        return B::bftUnsignedInt32;
    case A::aftSingle:
        return B::bftSingle;
    case A::aftDouble:
        return B::bftDouble;
    case A::aftExtended:
        return B::bftExtended;
    case A::aftBoolean:
        return B::bftLogical;
    case A::aftCurrency:
        return B::bftCurrency;
    case A::aftDate:
        return B::bftDate;
    case A::aftTime:
        return B::bftTime;
    case A::aftDateTime:
    case A::aftTimeStamp:
        return B::bftDateTime;
    case A::aftBytes:
        return B::bftBytes;
    case A::aftVarBytes:
        return B::bftVarBytes;
    case A::aftBlob:
    case A::aftGraphic:
    case A::aftFormattedMemo:
        return B::bftBlob;
    case A::aftMemo:
        return B::bftClob;
    case A::aftWideMemo:
        return B::bftWideClob;
    case A::aftGuid:
        return B::bftGuid;
    case A::aftUnknown:
        break;
    }
    return B::bftUnknown;
}

uint32_t fieldRecordSize(TABSBaseFieldType type, uint32_t declaredSize) {
    using B = TABSBaseFieldType;
    switch (type) {
    case B::bftChar:
    case B::bftVarchar:
    case B::bftBytes:
    case B::bftVarBytes:
    case B::bftGuid:
        // One byte is added to the declared size, so a bftVarchar declared as 20 takes 21 bytes.
        // The byte types get it too, not only text.
        return declaredSize + 1;
    case B::bftWideChar:
    case B::bftWideVarchar:
        // The extra unit is added before doubling, so it is two bytes wide as well: a declared
        // size of 20 gives 2 * 21 = 42.
        return 2 * (declaredSize + 1);
    case B::bftSignedInt8:
    case B::bftUnsignedInt8:
        return 1;
    case B::bftSignedInt16:
    case B::bftUnsignedInt16:
    // A logical field takes two bytes, not one.
    case B::bftLogical:
        return 2;
    case B::bftSignedInt32:
    case B::bftUnsignedInt32:
    case B::bftSingle:
    case B::bftDate:
    case B::bftTime:
        return 4;
    case B::bftSignedInt64:
    case B::bftDouble:
    case B::bftDateTime:
    case B::bftCurrency:
        return 8;
    case B::bftExtended:
        return kExtendedSize;
    case B::bftBlob:
    case B::bftClob:
    case B::bftWideClob:
        return kBlobFieldSize;
    case B::bftUnknown:
        break;
    }
    // Zero means the type has no known size; every known fixed-size type gives at least 1.
    return 0;
}

// These are the same three types to which fieldRecordSize gives kBlobFieldSize, so the two lists
// must change together.
bool isBlobType(TABSBaseFieldType type) {
    return type == TABSBaseFieldType::bftBlob || type == TABSBaseFieldType::bftClob ||
           type == TABSBaseFieldType::bftWideClob;
}

// A GUID counts as text here, while bftBytes and bftVarBytes do not, although all of them share
// one size formula.
bool isAnsiTextType(TABSBaseFieldType type) {
    return type == TABSBaseFieldType::bftChar || type == TABSBaseFieldType::bftVarchar ||
           type == TABSBaseFieldType::bftGuid;
}

bool isWideTextType(TABSBaseFieldType type) {
    return type == TABSBaseFieldType::bftWideChar || type == TABSBaseFieldType::bftWideVarchar;
}

} // namespace korvane::engine
