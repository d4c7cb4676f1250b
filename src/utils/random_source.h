// Uniform random draws, injectable so tests can fix the sequence. UI thread.
#pragma once

#include <random>

namespace orvato {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A real in [0, 1).
    virtual double nextDouble() = 0;
    // An integer from 0 to n - 1.
    virtual int nextInt(int n) = 0;
};

class DefaultRandomSource final : public RandomSource {
public:
    DefaultRandomSource() : _engine(std::random_device{}()) {}
    double nextDouble() override { return std::uniform_real_distribution<double>(0.0, 1.0)(_engine); }
    int nextInt(int n) override { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(_engine); }

private:
    std::mt19937 _engine;
};

} // namespace orvato
