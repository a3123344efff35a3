#pragma once
// What the fuzz drivers share. Each driver file defines the entry point that
// libFuzzer calls with one input; scripts/fuzz links it with libFuzzer under
// AddressSanitizer and UndefinedBehaviorSanitizer, the ordinary build with
// fuzz_main.cpp, which runs it over the files named on its command line.
//
// The readers lay text out with Qt's fonts, so the process holds one
// QGuiApplication on the offscreen platform, made before the first input.
#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace tsl::fuzz {

inline void startApplication(int* argc, char*** argv) {
    static bool started = false;
    if (started) return;
    started = true;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Neither the user's settings nor a language file: the drivers read what
    // they are given and nothing of the machine's.
    static int qtArgc = 1;
    static char name[] = "tessaly-fuzz";
    static char* qtArgv[] = {name, nullptr};
    (void)argc;
    (void)argv;
    new QGuiApplication(qtArgc, qtArgv);   // lives as long as the process
}

// The input as Qt bytes, without a copy.
inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace tsl::fuzz

// Every driver starts the application the same way.
#define TSL_FUZZ_INITIALIZE                                            \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {     \
        tsl::fuzz::startApplication(argc, argv);                       \
        return 0;                                                      \
    }
