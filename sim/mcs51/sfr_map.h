/*
 * Gives names to register addresses and bit masks so that the instruction handlers and the timers
 * can work on the same register bytes. A mask carries no link to its register: the compiler
 * accepts it with any address, and several masks share a value, so the group headings below decide
 * where each one belongs.
 */
#pragma once
// Addresses of the special function registers and the bits the core gives a meaning to.

#include <cstdint>

namespace sim::mcs51::sfr {

inline constexpr std::uint8_t P0 = 0x80;
// Points at the last byte pushed: PUSH increments it before storing.
inline constexpr std::uint8_t SP = 0x81;
// Low half of DPTR; incDptr carries from here into DPH.
inline constexpr std::uint8_t DPL = 0x82;
inline constexpr std::uint8_t DPH = 0x83;
inline constexpr std::uint8_t PCON = 0x87;
inline constexpr std::uint8_t TCON = 0x88;
inline constexpr std::uint8_t TMOD = 0x89;
inline constexpr std::uint8_t TL0 = 0x8A;
inline constexpr std::uint8_t TL1 = 0x8B;
inline constexpr std::uint8_t TH0 = 0x8C;
inline constexpr std::uint8_t TH1 = 0x8D;
inline constexpr std::uint8_t P1 = 0x90;
inline constexpr std::uint8_t SCON = 0x98;
inline constexpr std::uint8_t SBUF = 0x99;
// Also supplies the high address byte for MOVX through @Ri.
inline constexpr std::uint8_t P2 = 0xA0;
inline constexpr std::uint8_t IE = 0xA8;
inline constexpr std::uint8_t P3 = 0xB0;
inline constexpr std::uint8_t IP = 0xB8;
inline constexpr std::uint8_t T2CON = 0xC8;  // timer 2 registers: 8052 class only
inline constexpr std::uint8_t T2MOD = 0xC9;
// The RCAP2 pair receives the count in capture mode and holds the reload value otherwise; when
// counting down it is also the lower limit.
inline constexpr std::uint8_t RCAP2L = 0xCA;
inline constexpr std::uint8_t RCAP2H = 0xCB;
inline constexpr std::uint8_t TL2 = 0xCC;
inline constexpr std::uint8_t TH2 = 0xCD;
inline constexpr std::uint8_t PSW = 0xD0;
inline constexpr std::uint8_t ACC = 0xE0;
inline constexpr std::uint8_t B = 0xF0;

// PSW
inline constexpr std::uint8_t kCY = 0x80;
inline constexpr std::uint8_t kAC = 0x40;
inline constexpr std::uint8_t kF0 = 0x20;
// Two-bit field. Masked but not shifted, it is already the internal RAM address of the selected
// bank: 10h means bank 2, at 10h-17h.
inline constexpr std::uint8_t kRS = 0x18;
inline constexpr std::uint8_t kOV = 0x04;
inline constexpr std::uint8_t kP = 0x01;

// PCON
inline constexpr std::uint8_t kSMOD = 0x80;
inline constexpr std::uint8_t kPD = 0x02;
inline constexpr std::uint8_t kIDL = 0x01;

// TCON
inline constexpr std::uint8_t kTF1 = 0x80;
// With timer 0 in mode 3 this bit runs TH0 instead of timer 1.
inline constexpr std::uint8_t kTR1 = 0x40;
inline constexpr std::uint8_t kTF0 = 0x20;
inline constexpr std::uint8_t kTR0 = 0x10;
// An external interrupt flag in TCON, not a bit of the IE register.
inline constexpr std::uint8_t kIE1 = 0x08;
inline constexpr std::uint8_t kIT1 = 0x04;
inline constexpr std::uint8_t kIE0 = 0x02;
inline constexpr std::uint8_t kIT0 = 0x01;

// TMOD, per timer nibble (timer 1 in the high nibble)
inline constexpr std::uint8_t kGATE = 0x08;
inline constexpr std::uint8_t kCT = 0x04;
inline constexpr std::uint8_t kMode = 0x03;

// SCON
inline constexpr std::uint8_t kSM0 = 0x80;
inline constexpr std::uint8_t kSM1 = 0x40;
inline constexpr std::uint8_t kSM2 = 0x20;
inline constexpr std::uint8_t kREN = 0x10;
inline constexpr std::uint8_t kTB8 = 0x08;
inline constexpr std::uint8_t kRB8 = 0x04;
inline constexpr std::uint8_t kTI = 0x02;
inline constexpr std::uint8_t kRI = 0x01;

// IE and IP: one bit per interrupt source, in polling order from bit 0
inline constexpr std::uint8_t kEA = 0x80;
inline constexpr std::uint8_t kEX0 = 0x01;
inline constexpr std::uint8_t kET0 = 0x02;
inline constexpr std::uint8_t kEX1 = 0x04;
inline constexpr std::uint8_t kET1 = 0x08;
inline constexpr std::uint8_t kES = 0x10;
inline constexpr std::uint8_t kET2 = 0x20;
// The priority bits sit at the same positions as the enable bits above, so one source has one mask
// value in both registers.
inline constexpr std::uint8_t kPX0 = 0x01;
inline constexpr std::uint8_t kPT0 = 0x02;
inline constexpr std::uint8_t kPX1 = 0x04;
inline constexpr std::uint8_t kPT1 = 0x08;
inline constexpr std::uint8_t kPS = 0x10;
inline constexpr std::uint8_t kPT2 = 0x20;

// T2CON
inline constexpr std::uint8_t kTF2 = 0x80;
// Set by a falling edge on T2EX when EXEN2 allows it, except in up/down counting, where each
// overflow or underflow toggles it.
inline constexpr std::uint8_t kEXF2 = 0x40;
// Either RCLK or TCLK makes timer 2 a baud-rate generator; the direction whose bit is clear stays
// with timer 1.
inline constexpr std::uint8_t kRCLK = 0x20;
inline constexpr std::uint8_t kTCLK = 0x10;
inline constexpr std::uint8_t kEXEN2 = 0x08;
inline constexpr std::uint8_t kTR2 = 0x04;
inline constexpr std::uint8_t kCT2 = 0x02;
inline constexpr std::uint8_t kCPRL2 = 0x01;

// T2MOD
inline constexpr std::uint8_t kDCEN = 0x01;

// Port 3 alternate functions (and P1.0/P1.1 for timer 2)
inline constexpr std::uint8_t kRXD = 0x01;
inline constexpr std::uint8_t kTXD = 0x02;
// With GATE set, timer 0 counts only while this pin is high.
inline constexpr std::uint8_t kINT0 = 0x04;
inline constexpr std::uint8_t kINT1 = 0x08;
inline constexpr std::uint8_t kT0 = 0x10;
inline constexpr std::uint8_t kT1 = 0x20;
// Same values as kRXD and kTXD, but these two apply to port 1.
inline constexpr std::uint8_t kT2 = 0x01;    // P1.0
inline constexpr std::uint8_t kT2EX = 0x02;  // P1.1

}  // namespace sim::mcs51::sfr
