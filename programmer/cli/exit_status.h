#pragma once
// The exit status of vornik-cli: 0 only when every operation asked for succeeded, otherwise
// the class of the first failure, which also ends the run, or what ended it early.

namespace cli {

enum class ExitStatus : int {
    Success = 0,
    Internal = 1,         // an unexpected error of the program itself
    Usage = 2,            // bad or conflicting options, an operation the target does not offer
    File = 3,             // a HEX file that cannot be read or is refused, an output not written
    Device = 4,           // no backend or board, link set-up, signature, transfer or write failure
    Verification = 5,     // the target's memory differs from the image
    LinkNotReleased = 6,  // all asked succeeded, but the USB chip stayed in bit-bang mode
    Interrupted = 130,    // SIGINT or SIGTERM ended the run (the shell's 128 + SIGINT)
    OutputLost = 141,     // stdout or stderr could not be written (the shell's 128 + SIGPIPE)
};

inline int ToInt(ExitStatus status) {
    return static_cast<int>(status);
}

// Of two boards' statuses, the one that tells more is wrong: success, then a link not given
// back, a verification failure, a device, file or usage error, an internal error, a lost output,
// an interruption.
inline ExitStatus Worst(ExitStatus a, ExitStatus b) {
    const auto rank = [](ExitStatus s) {
        switch (s) {
            case ExitStatus::Success:
                return 0;
            case ExitStatus::LinkNotReleased:
                return 1;
            case ExitStatus::Verification:
                return 2;
            case ExitStatus::Device:
                return 3;
            case ExitStatus::File:
                return 4;
            case ExitStatus::Usage:
                return 5;
            case ExitStatus::Internal:
                return 6;
            case ExitStatus::OutputLost:
                return 7;
            case ExitStatus::Interrupted:
                return 8;
        }
        return 6;
    };
    return rank(b) > rank(a) ? b : a;
}

}  // namespace cli
