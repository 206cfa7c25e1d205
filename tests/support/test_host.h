// The one RunHost of the tests, benchmarks and fuzzer: a fixed list of
// paths, output choices that can be changed, the texts each item was given,
// and a yield that can request a stop after a given number of calls. Given
// a stop flag it is what zetconv's host is to the run: nothing at a yield
// but that flag, tested inline.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/run/run_context.h"

namespace zet::testing {

class TestHost : public RunHost {
public:
    TestHost() = default;
    explicit TestHost(const std::atomic<int>* stopFlag) : stopFlag_(stopFlag) {}

    std::vector<std::string> paths;
    OutputChoices outputs;
    TimeRange range;  // of every item
    std::vector<std::vector<std::string>> texts;  // every text set, per item
    std::size_t yields = 0;
    // When set, yield number `stopAtYield` (counting from 1) requests a stop.
    std::size_t stopAtYield = 0;
    // Called on every yield, after counting it.
    std::function<void(TestHost&)> onYield;
    RunContext* context = nullptr;

    void yield() override {
        ++yields;
        if (stopAtYield != 0 && yields == stopAtYield && context) context->runState = kStopRequested;
        if (onYield) onYield(*this);
    }
    const std::atomic<int>* stopFlag() const override { return stopFlag_; }
    OutputChoices currentOutputChoices() const override { return outputs; }
    TimeRange itemRange(std::size_t /*item*/) const override { return range; }
    std::size_t itemCount() const override { return paths.size(); }
    std::string itemPath(std::size_t item) const override { return paths.at(item); }
    void setItemText(std::size_t item, const std::string& text) override {
        if (texts.size() <= item) texts.resize(item + 1);
        texts[item].push_back(text);
    }
    // Every text item `item` was given, in order.
    std::vector<std::string> textsOf(std::size_t item) const {
        return item < texts.size() ? texts[item] : std::vector<std::string>();
    }
    std::string lastText(std::size_t item) const {
        return item < texts.size() && !texts[item].empty() ? texts[item].back() : std::string();
    }

private:
    const std::atomic<int>* stopFlag_ = nullptr;
};

// A context already running (runState 2) over a TestHost.
struct TestRun {
    TestHost host;
    RunContext context{host};
    TestRun() : TestRun(nullptr) {}
    explicit TestRun(const std::atomic<int>* stopFlag) : host(stopFlag) {
        host.context = &context;
        context.runState = kRunning;
    }
};

}  // namespace zet::testing
