// Prints how fast the core runs: instructions per second and simulated time per real time
// (a 12 MHz chip runs 1 M machine cycles per second; "realtime" above 1 is faster than that).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "sim/mcs51/core.h"

namespace {

using namespace std::chrono_literals;
using sim::mcs51::Core;

void report(benchmark::State& state, const Core& core, std::uint64_t instructions0,
            std::uint64_t cycles0) {
    state.counters["instr/s"] = benchmark::Counter(
        static_cast<double>(core.instructions() - instructions0), benchmark::Counter::kIsRate);
    // Machine cycles at 12 MHz: 1 M per simulated second.
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(core.cycles() - cycles0) / 1e6, benchmark::Counter::kIsRate);
}

// The programmer's test program: the CPU spins in SJMP $ while timer 1 clocks the idle UART.
void BM_TestProgramIdle(benchmark::State& state) {
    std::vector<std::uint8_t> flash(0x1000, 0xFF);
    const std::uint8_t setup[] = {0x75, 0x81, 0x50, 0x75, 0xA8, 0x90, 0x75, 0xB8, 0x00, 0x75, 0x98,
                                  0x50, 0x75, 0x89, 0x20, 0x75, 0x8B, 0x98, 0x75, 0x8D, 0x98, 0x75,
                                  0x87, 0x00, 0x75, 0x80, 0xAA, 0xD2, 0x8E, 0x80, 0xFE};
    std::copy(std::begin(setup), std::end(setup), flash.begin());
    Core core(flash);
    const auto i0 = core.instructions();
    const auto c0 = core.cycles();
    for (auto _ : state) {
        core.runUntil(core.now() + 10ms);
    }
    report(state, core, i0, c0);
}
BENCHMARK(BM_TestProgramIdle);

// A mix of arithmetic, moves, MOVX, MUL/DIV, calls and loops with timer 0 running.
void BM_InstructionMix(benchmark::State& state) {
    std::vector<std::uint8_t> code(0x1000, 0x00);
    const std::uint8_t program[] = {
        0x75, 0x89, 0x01,  // MOV TMOD,#1
        0xD2, 0x8C,        // SETB TR0
        0x90, 0x00, 0x00,  // loop: MOV DPTR,#0
        0x7F, 0x40,        // MOV R7,#40h
        0xEF,              // inner: MOV A,R7
        0x25, 0x30,        // ADD A,30h
        0x75, 0xF0, 0x07,  // MOV B,#7
        0xA4,              // MUL AB
        0x84,              // DIV AB
        0xF0,              // MOVX @DPTR,A
        0xA3,              // INC DPTR
        0x12, 0x00, 0x40,  // LCALL 0040h
        0xDF, 0xF1,        // DJNZ R7,inner
        0x80, 0xE6,        // SJMP loop
    };
    std::copy(std::begin(program), std::end(program), code.begin());
    const std::uint8_t sub[] = {0xC0, 0xE0, 0x05, 0x30,
                                0xD0, 0xE0, 0x22};  // PUSH ACC; INC 30h; POP ACC; RET
    std::copy(std::begin(sub), std::end(sub), code.begin() + 0x40);
    Core core(code, {.xramBytes = 0x100});
    const auto i0 = core.instructions();
    const auto c0 = core.cycles();
    for (auto _ : state) {
        core.runFor(10'000);
    }
    report(state, core, i0, c0);
}
BENCHMARK(BM_InstructionMix);

}  // namespace
