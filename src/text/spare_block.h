// One block of memory kept from one stage of a run to the next: the block that the
// record was read in, taken again by the first report gathered after it, so that
// its pages, touched once, serve both (a page first touched costs as much as some
// thousands of instructions).
#pragma once

#include <cstddef>
#include <memory>

namespace kesp {

inline constexpr std::size_t SPARE_BLOCK_SIZE = std::size_t{1} << 17;

// Gives a block back to be kept; one kept already, the block is freed.
struct GiveBackSpareBlock {
    void operator()(char* block) const;
};
using SpareBlock = std::unique_ptr<char[], GiveBackSpareBlock>;

// The kept block of SPARE_BLOCK_SIZE bytes, or a new one; given back when dropped.
// Threads may take and give at once.
SpareBlock takeSpareBlock();

}  // namespace kesp
