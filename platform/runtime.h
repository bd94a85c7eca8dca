#pragma once

// The runtime services the program draws on: a pseudo-random generator that is
// seeded once per run, and the decimal text of a whole number.

#include <QString>

#include <cstdint>

// Seeds the generator from the clock, so that every run draws a different series.
void Randomize();

// Seeds the generator with a fixed value, so that a run can be repeated exactly.
void SetRandSeed(std::uint32_t seed);

// A uniformly distributed whole number from 0 to range - 1; 0 if range is not positive.
std::int32_t Random(std::int32_t range);

// Plain decimal digits, with a leading minus only for a negative value.
QString IntToStr(std::int32_t value);
