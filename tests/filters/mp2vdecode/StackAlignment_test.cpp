// Every SIMD kernel runs on a thread whose stack is only 4-byte aligned:
// platform threads guarantee no more, and a kernel that kept 16-byte
// values on an unaligned stack would fault.
#include <gtest/gtest.h>
#include <windows.h>

#include "AcceleratedCopy.h"
#include "KernelTestSupport.h"

// CallOnMisalignedStack(fn, arg, offset): calls fn(arg) with the stack
// pointer at offset (0, 4, 8 or 12) modulo 16 at the call instruction; only
// offset 4 gives fn the alignment the compiler assumes.
extern "C" void CallOnMisalignedStack(void (*fn)(void*), void* arg, int offset);
__asm__(".text\n"
        ".globl _CallOnMisalignedStack\n"
        "_CallOnMisalignedStack:\n"
        "  pushl %ebp\n"
        "  movl %esp, %ebp\n"
        "  movl 8(%ebp), %eax\n"
        "  movl 12(%ebp), %edx\n"
        "  movl 16(%ebp), %ecx\n"
        "  andl $-16, %esp\n"
        "  subl $32, %esp\n"
        "  addl %ecx, %esp\n"
        "  pushl %edx\n"
        "  call *%eax\n"
        "  movl %ebp, %esp\n"
        "  popl %ebp\n"
        "  ret\n");

namespace {

// Output of one pass over every kernel, to compare between threads.
struct KernelRun {
    std::vector<uint8_t> bytes;
};

void RunEveryKernel(void* out)
{
    KernelRun& run = *static_cast<KernelRun*>(out);
    TestRandom random(4);
    AlignedBuffer block(128), plane(64 * 40), picture(64 * 24), src(512), dest(512);
    for (int i = 0; i < 64 * 40; ++i)
        plane.data()[i] = random.Byte();
    auto fillBlock = [&] {
        for (int i = 0; i < 64; ++i)
            block.int16()[i] = (int16_t)random.Between(-300, 300);
    };
    for (const IdctFamily& f : IdctFamilies()) {
        if (!Supports(f.needs))
            continue;
        memset(picture.data(), 128, 64 * 24);
        fillBlock();
        f.copy(block.int16(), picture.data() + 3, 64);
        if (f.add) {
            fillBlock();
            f.add(0, block.int16(), picture.data() + 64 * 8 + 5, 64);
            fillBlock();
            f.add(IdctLastDcOnly, block.int16(), picture.data() + 64 * 16 + 9, 64);
        }
        fillBlock();
        f.transform(block.int16());
        run.bytes.insert(run.bytes.end(), picture.data(), picture.data() + 64 * 24);
        run.bytes.insert(run.bytes.end(), block.data(), block.data() + 128);
    }
    for (const McFamily& f : McFamilies()) {
        if (!Supports(f.needs))
            continue;
        for (int k = 0; k < 16; ++k) {
            memset(picture.data(), 77, 64 * 24);
            f.table[k](picture.data() + 16, plane.data() + 65, 64, 16);
            run.bytes.insert(run.bytes.end(), picture.data(), picture.data() + 64 * 24);
        }
    }
    for (int i = 0; i < 512; ++i)
        src.data()[i] = random.Byte();
    AcceleratedCopyWith(CpuFeatures, dest.data(), src.data(), 300);
    AcceleratedCopyWith(CpuFeatures & ~CpuSse2, dest.data() + 16, src.data() + 32, 200);
    run.bytes.insert(run.bytes.end(), dest.data(), dest.data() + 512);
    ClearMmxState();
}

struct ThreadJob {
    int offset;
    KernelRun run;
};

DWORD WINAPI ThreadMain(void* p)
{
    ThreadJob* job = static_cast<ThreadJob*>(p);
    CallOnMisalignedStack(RunEveryKernel, &job->run, job->offset);
    return 0;
}

TEST(StackAlignment, KernelsRunOnFreshThreadsWithUnalignedStacks)
{
    KernelRun reference;
    RunEveryKernel(&reference);
    ASSERT_FALSE(reference.bytes.empty());
    for (int offset : {0, 4, 8, 12}) {
        ThreadJob job;
        job.offset = offset;
        HANDLE thread = CreateThread(nullptr, 0, ThreadMain, &job, 0, nullptr);
        ASSERT_NE(nullptr, thread);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 30000));
        DWORD code = 1;
        GetExitCodeThread(thread, &code);
        CloseHandle(thread);
        EXPECT_EQ(0u, code);
        EXPECT_TRUE(job.run.bytes == reference.bytes) << "stack offset " << offset;
    }
}

}  // namespace
