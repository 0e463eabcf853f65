// The shortest decimal that reads back as the same float, as std::to_chars(first,
// last, value) writes it (fixed or exponent form, whichever is shorter), with a
// short way for the values of the tables.
#pragma once

#include <cstddef>

namespace kesp {

// The most characters either writes ("-1.17549435e-38"), and the room it needs
// at `out`: the short way copies whole words, beyond the end of what it writes.
inline constexpr std::size_t LONGEST_SHORTEST_REAL = 16;
inline constexpr std::size_t SHORTEST_REAL_ROOM = 32;

// Writes `value` at `out` and returns the end: the short way for a value from
// 0.001 to below 100,000, the general way otherwise.
char* writeShortestReal(char* out, float value);
// The same, but nothing for a value that is not finite.
char* writeFiniteShortestReal(char* out, float value);

// The general way, std::to_chars, for every float.
char* writeShortestRealGenerally(char* out, float value);

}  // namespace kesp
