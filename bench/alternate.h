#pragma once
// A ratio that holds from run to run: the baseline and the subject run
// alternately in the same process on the same data, each timed `rounds`
// times (at least five), and the ratio is taken from the medians. The order
// within a round swaps every round, so that neither side always runs first
// (after the other has warmed or cooled a cache for it), and one untimed call
// of each comes first.
//
//   const bench::Alternation a = bench::alternate(9, [&] { baseline(); }, [&] { subject(); });
//   state.counters["ratio"] = a.ratio();
//
// A call too short to time alone is repeated `batch` times per timing.
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tsl::bench {

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Alternation {
    std::vector<double> baseMs, subjectMs;   // one time per round (of a batch)
    double baseMedianMs() const { return median(baseMs); }
    double subjectMedianMs() const { return median(subjectMs); }
    double ratio() const {
        const double b = baseMedianMs();
        return b > 0 ? subjectMedianMs() / b : 0;
    }
    // The median of each round's subject / baseline: the two times of a
    // round are taken next to each other, so that a change of the machine's
    // load between rounds cancels out.
    double pairedRatio() const {
        std::vector<double> r;
        for (size_t i = 0; i < std::min(baseMs.size(), subjectMs.size()); ++i)
            if (baseMs[i] > 0) r.push_back(subjectMs[i] / baseMs[i]);
        return median(r);
    }
    double totalSeconds() const {
        double s = 0;
        for (double t : baseMs) s += t;
        for (double t : subjectMs) s += t;
        return s / 1000.0;
    }
};

// The same for calls that time themselves (each returns its milliseconds):
// for a call whose timed part is only a piece of what it does.
inline Alternation alternateTimed(int rounds, const std::function<double()>& baseline,
                                  const std::function<double()>& subject) {
    rounds = std::max(rounds, 5);
    baseline();
    subject();
    Alternation a;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            a.baseMs.push_back(baseline());
            a.subjectMs.push_back(subject());
        } else {
            a.subjectMs.push_back(subject());
            a.baseMs.push_back(baseline());
        }
    }
    return a;
}

inline Alternation alternate(int rounds, const std::function<void()>& baseline, const std::function<void()>& subject,
                             int batch = 1) {
    batch = std::max(batch, 1);
    auto timed = [batch](const std::function<void()>& f) {
        return [batch, &f] {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < batch; ++i) f();
            return t.nsecsElapsed() / 1e6;
        };
    };
    return alternateTimed(rounds, timed(baseline), timed(subject));
}

// Prints the runs as the console reporter does and keeps the "ratio" counter
// of each benchmark by its name ("SaveLoadOverPlain/SQLite"): of its run, or,
// for a benchmark repeated with aggregates only, of the repetitions' median.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool kept = r.run_type == Run::RT_Iteration ||
                              (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median");
            if (!kept) continue;
            const auto it = r.counters.find("ratio");
            if (it != r.counters.end()) ratios[r.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ratios;
};

// A ratio that a benchmark keeps within: its name as registered, its limit
// and what it compares, for the line that tells the result.
struct RatioTarget {
    std::string name;
    double limit;
    const char* what;
};

// What a target that did not run counts for: a failure, or nothing (a run
// filtered to some of the benchmarks).
enum class Unmeasured { Fails, Skipped };

// Prints each target's ratio against its limit, "ok" or "TOO HIGH"; returns
// how many failed.
inline int checkTargets(const RatioReporter& reporter, const std::vector<RatioTarget>& targets,
                        Unmeasured unmeasured) {
    int failures = 0;
    for (const RatioTarget& t : targets) {
        const auto it = reporter.ratios.find(t.name);
        if (it == reporter.ratios.end()) {
            if (unmeasured == Unmeasured::Skipped) continue;
            std::printf("%s: not measured\n", t.name.c_str());
            ++failures;
            continue;
        }
        const bool ok = it->second <= t.limit;
        std::printf("%s: %s = %.2f (at most %.1f) %s\n", t.name.c_str(), t.what, it->second, t.limit,
                    ok ? "ok" : "TOO HIGH");
        failures += !ok;
    }
    return failures;
}

} // namespace tsl::bench
