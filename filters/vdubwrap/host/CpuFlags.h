// Processor features as plug-ins ask for them (getCPUFlags), detected once
// per process.
#pragma once

enum CpuFlag : long {
    kCpuId = 0x01,
    kCpuFpu = 0x02,
    kCpuMmx = 0x04,
    kCpuIntegerSse = 0x08,
    kCpuSse = 0x10,
    kCpuSse2 = 0x20,
    kCpu3DNow = 0x40,
    kCpu3DNowExt = 0x80,
};

// Reads the processor now (CPUID, and the system's word on SSE state).
long DetectCpuFlags();
// The flags of the first detection in this process.
long HostCpuFlags();
