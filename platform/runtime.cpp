/*
 * Seeds and draws from one engine shared by the whole process, and formats integers.
 */
#include "runtime.h"

#include <chrono>
#include <random>

namespace {

std::mt19937 &generator()
{
    // Until seeded it runs from the fixed default seed, so its series repeats.
    static std::mt19937 engine;
    return engine;
}

} // namespace

void Randomize()
{
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    SetRandSeed(static_cast<std::uint32_t>(ticks ^ (ticks >> 32)));
}

void SetRandSeed(std::uint32_t seed)
{
    generator().seed(seed);
}

std::int32_t Random(std::int32_t range)
{
    if (range <= 0)
        return 0;
    // Both bounds are inclusive: a range of 6 gives 0 to 5.
    return std::uniform_int_distribution<std::int32_t>(0, range - 1)(generator());
}

QString IntToStr(std::int32_t value)
{
    return QString::number(value);
}
