// The values of the 14 built-in byte tables, generated into tables/*.inc (see
// symset_bytetables.h).
#include "runtime/symset_bytetables.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/symset_translation.h"

namespace {

using ByteTable = std::array<uint8_t, 256>;

// Holds the byte translation tables as compile-time constants, one for each direction of a set
// pair, with the source set first in the name. The generated values are included straight into the
// initialisers, and a pointer list puts the tables in descriptor order, so that one index selects
// both: index 3 is k0to5 and the descriptor {0, 5, 0x95}.
constexpr ByteTable k2to0 = {
#include "runtime/tables/byte_2_0.inc"
};
constexpr ByteTable k0to2 = {
#include "runtime/tables/byte_0_2.inc"
};
constexpr ByteTable k5to0 = {
#include "runtime/tables/byte_5_0.inc"
};
constexpr ByteTable k0to5 = {
#include "runtime/tables/byte_0_5.inc"
};
constexpr ByteTable k8to0 = {
#include "runtime/tables/byte_8_0.inc"
};
constexpr ByteTable k0to8 = {
#include "runtime/tables/byte_0_8.inc"
};
constexpr ByteTable k5to2 = {
#include "runtime/tables/byte_5_2.inc"
};
constexpr ByteTable k2to5 = {
#include "runtime/tables/byte_2_5.inc"
};
constexpr ByteTable k40to2 = {
#include "runtime/tables/byte_40_2.inc"
};
constexpr ByteTable k2to40 = {
#include "runtime/tables/byte_2_40.inc"
};
constexpr ByteTable k40to0 = {
#include "runtime/tables/byte_40_0.inc"
};
constexpr ByteTable k0to40 = {
#include "runtime/tables/byte_0_40.inc"
};
constexpr ByteTable k41to2 = {
#include "runtime/tables/byte_41_2.inc"
};
constexpr ByteTable k2to41 = {
#include "runtime/tables/byte_2_41.inc"
};

// In the order of kSymSetByteTableInfos.
constexpr const ByteTable* kTables[] = {&k2to0, &k0to2, &k5to0, &k0to5, &k8to0, &k0to8, &k5to2,
                                    &k2to5, &k40to2, &k2to40, &k40to0, &k0to40, &k41to2, &k2to41};
// Compares only the counts; two swapped pointers would still compile and pair a table with the
// wrong descriptor.
static_assert(std::size(kTables) == std::size(kSymSetByteTableInfos));

}  // namespace

// The index is not checked and must be below 14.
const std::array<uint8_t, 256>& SymSetBuiltinByteTable(std::size_t index) { return *kTables[index]; }
