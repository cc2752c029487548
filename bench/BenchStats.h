// Shared by the benchmarks: runs a measurement five times and keeps the minimum and the median, so that figures
// taken on a busy machine can still be compared (ratios are taken between figures of the same run).
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

constexpr int kRuns = 5;

struct Stats {
    double Min = 0;
    double Median = 0;
    bool Valid() const { return Median > 0; }
};

inline Stats Summarise(std::vector<double> v) {
    Stats s;
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.Min = v.front();
    s.Median = v[v.size() / 2];
    return s;
}

// F returns one measurement (any unit; negative = failed run).
template <class F> Stats Measure(F &&f, int runs = kRuns) {
    std::vector<double> v;
    v.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i)
        v.push_back(f());
    return Summarise(std::move(v));
}

// "min/median" with the given precision, or "-" when there is no figure.
inline const char *Cell(const Stats &s, int decimals = 2) {
    static thread_local char buf[8][48];
    static thread_local int next = 0;
    char *b = buf[next++ % 8];
    if (!s.Valid())
        std::snprintf(b, 48, "-");
    else
        std::snprintf(b, 48, "%.*f/%.*f", decimals, s.Min, decimals, s.Median);
    return b;
}

// Ratio of two figures of one run, minimum to minimum and median to median.
inline const char *Ratio(const Stats &a, const Stats &b) {
    static thread_local char buf[8][48];
    static thread_local int next = 0;
    char *r = buf[next++ % 8];
    if (!a.Valid() || !b.Valid() || b.Min <= 0)
        std::snprintf(r, 48, "-");
    else
        std::snprintf(r, 48, "%.2f/%.2f", a.Min / b.Min, a.Median / b.Median);
    return r;
}

// Makes the compiler forget what it knows of a value, so that a plain loop around it is really run each time.
template <class T> inline void Opaque(T &v) { asm volatile("" : "+r"(v)); }
inline void Opaque(double &v) { asm volatile("" : "+x"(v)); }

// Keeps a value alive so that a loop computing it is not optimised away.
template <class T> inline void Keep(const T &v) { asm volatile("" : : "g"(&v) : "memory"); }

} // namespace bench
