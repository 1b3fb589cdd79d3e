#pragma once

// The rows of a benchmark that times a command beside the machine's own limit, each iteration
// both, and prints one summary of every row at the end.

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct PairedOutcome {
    std::string name;
    double commandSeconds = 0; // the means
    double limitSeconds = 0;
    double ratio = 0; // the median of the iterations' ratios
    double goal = 0;  // 0: reported only
    std::string limitName;
};

class PairedRows {
public:
    std::string running; // the name of the row being run
    std::vector<PairedOutcome> outcomes;

    // `command` then `limit`, each timed, every iteration, each after `before` (untimed).
    void timePair(benchmark::State& state, const std::function<void()>& command,
                  const std::function<void()>& limit, double goal, const std::string& limitName,
                  const std::function<void()>& before = {})
    {
        double commandTotal = 0;
        double limitTotal = 0;
        std::vector<double> ratios;
        for (auto _ : state) {
            if (before)
                before();
            const double t0 = now();
            command();
            const double t1 = now();
            if (before)
                before();
            const double t2 = now();
            limit();
            const double t3 = now();
            state.SetIterationTime(t1 - t0);
            commandTotal += t1 - t0;
            limitTotal += t3 - t2;
            ratios.push_back((t1 - t0) / (t3 - t2));
        }
        const double iterations = double(state.iterations());
        const double ratio = median(ratios);
        state.counters["limit_ms"] = 1000 * limitTotal / iterations;
        state.counters["ratio"] = ratio;
        outcomes.push_back(
            {running, commandTotal / iterations, limitTotal / iterations, ratio, goal, limitName});
    }

    // Every row, its goal and whether it was met; whether every goal was.
    bool printSummary(int nameWidth) const
    {
        std::printf(
            "\nratio: median of the iterations' ratios; of means: mean command / mean limit\n");
        std::printf("%-*s %8s %8s %6s %12s %12s  %s\n", nameWidth, "benchmark", "ratio", "of means",
                    "goal", "command", "limit", "limit is");
        int missed = 0;
        for (const PairedOutcome& o : outcomes) {
            const bool ok = o.goal == 0 || o.ratio <= o.goal;
            missed += ok ? 0 : 1;
            char goal[16] = "-";
            if (o.goal > 0)
                std::snprintf(goal, sizeof goal, "%.1f", o.goal);
            std::printf("%-*s %8.3f %8.3f %6s %9.3f ms %9.3f ms  %s%s\n", nameWidth, o.name.c_str(),
                        o.ratio, o.commandSeconds / o.limitSeconds, goal, 1000 * o.commandSeconds,
                        1000 * o.limitSeconds, o.limitName.c_str(), ok ? "" : "   MISSED");
        }
        std::printf(missed ? "\n%d goal(s) missed\n" : "\nevery goal met\n", missed);
        return missed == 0;
    }
};

} // namespace bench
