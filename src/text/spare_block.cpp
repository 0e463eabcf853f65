/*
 * Holds at most one spare block in an atomic slot, swapped whole, so two takers never share a
 * block.
 */
#include "text/spare_block.h"

#include <atomic>

namespace kesp {

namespace {

std::atomic<char*> kept{nullptr};

}  // namespace

void GiveBackSpareBlock::operator()(char* block) const { delete[] kept.exchange(block); }

SpareBlock takeSpareBlock() {
    char* block = kept.exchange(nullptr);
    return SpareBlock(block != nullptr ? block : new char[SPARE_BLOCK_SIZE]);
}

}  // namespace kesp
