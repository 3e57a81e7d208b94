// The values of the 14 built-in byte tables, generated into tables/*.inc (see
// symset_bytetables.h).
#include "runtime/symset_bytetables.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/symset_translation.h"

namespace {

using Table = std::array<uint8_t, 256>;

constexpr Table k2to0 = {
#include "runtime/tables/byte_2_0.inc"
};
constexpr Table k0to2 = {
#include "runtime/tables/byte_0_2.inc"
};
constexpr Table k5to0 = {
#include "runtime/tables/byte_5_0.inc"
};
constexpr Table k0to5 = {
#include "runtime/tables/byte_0_5.inc"
};
constexpr Table k8to0 = {
#include "runtime/tables/byte_8_0.inc"
};
constexpr Table k0to8 = {
#include "runtime/tables/byte_0_8.inc"
};
constexpr Table k5to2 = {
#include "runtime/tables/byte_5_2.inc"
};
constexpr Table k2to5 = {
#include "runtime/tables/byte_2_5.inc"
};
constexpr Table k40to2 = {
#include "runtime/tables/byte_40_2.inc"
};
constexpr Table k2to40 = {
#include "runtime/tables/byte_2_40.inc"
};
constexpr Table k40to0 = {
#include "runtime/tables/byte_40_0.inc"
};
constexpr Table k0to40 = {
#include "runtime/tables/byte_0_40.inc"
};
constexpr Table k41to2 = {
#include "runtime/tables/byte_41_2.inc"
};
constexpr Table k2to41 = {
#include "runtime/tables/byte_2_41.inc"
};

// In the order of kSymSetByteTableInfos.
constexpr const Table* kTables[] = {&k2to0, &k0to2, &k5to0, &k0to5, &k8to0, &k0to8, &k5to2,
                                    &k2to5, &k40to2, &k2to40, &k40to0, &k0to40, &k41to2, &k2to41};
static_assert(std::size(kTables) == std::size(kSymSetByteTableInfos));

}  // namespace

const std::array<uint8_t, 256>& SymSetBuiltinByteTable(std::size_t index) { return *kTables[index]; }
