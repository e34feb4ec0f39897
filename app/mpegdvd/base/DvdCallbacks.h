// The caller's function types of the DVD library's entry points and the
// dvdcl:: wrappers that hold them. Every callback is called synchronously
// on the thread that called the entry point; any pointer may be null.
#pragma once

#include <sstream>

// Log line: type 0 error, 1 warning, 2 info, 3 debug. Result ignored.
typedef int (*DvdLogFn)(int type, const char* text);
// Progress (done, total): a stop request; each operation says which value it tests.
typedef int (*DvdProgressFn)(int done, int total);
// Step number of a multi-step job. Result ignored.
typedef int (*DvdStepFn)(int step);
// Requantise inFile into outFile by factor: 0 success, else the failure code.
typedef int (*DvdRequantFn)(const char* inFile, const char* outFile, double factor);
// Nonzero asks the running operation to stop.
typedef int (*DvdAbortFn)(void);

namespace dvdcl {

// Message types handed to DvdLogFn. Values above debug exist only as
// filter levels (a LogCBCallback passes up to 4).
enum message_type : int { error = 0, warning = 1, info = 2, debug = 3 };

class CallbackBase {
public:
    explicit CallbackBase(bool valid) : valid(valid ? 1 : 0) {}
    virtual ~CallbackBase() = default;
    bool isValid() const { return valid != 0; }
    void setValid(bool v) { valid = v ? 1 : 0; }

protected:
    int valid;
};

class Callback0p : public CallbackBase {
public:
    explicit Callback0p(bool valid) : CallbackBase(valid) {}
    virtual int invoke() { return 0; }
};

template <class A> class Callback1p : public CallbackBase {
public:
    explicit Callback1p(bool valid) : CallbackBase(valid) {}
    int operator()(A a) { return valid ? invoke(a) : 0; }
    virtual int invoke(A) { return 0; }
};

template <class A, class B> class Callback2p : public CallbackBase {
public:
    explicit Callback2p(bool valid) : CallbackBase(valid) {}
    virtual int operator()(A a, B b) { return valid ? invoke(a, b) : 0; }
    virtual int invoke(A, B) { return 0; }
};

template <class A, class B, class C> class Callback3p : public CallbackBase {
public:
    explicit Callback3p(bool valid) : CallbackBase(valid) {}
    virtual int operator()(A a, B b, C c) { return valid ? invoke(a, b, c) : 0; }
    virtual int invoke(A, B, C) { return 0; }
};

// A log sink with a level filter: types above level are dropped.
class LoggingCallback : public Callback2p<message_type, const char*> {
public:
    LoggingCallback(bool valid, int level) : Callback2p<message_type, const char*>(valid), level(level) {}
    int operator()(message_type type, const char* text) override
    {
        if (!valid || static_cast<int>(type) > level)
            return 0;
        return invoke(type, text);
    }
    int getLevel() const { return level; }
    void setLevel(int l) { level = l; }

protected:
    int level;
};

class AbortCBCallback : public Callback0p {
public:
    explicit AbortCBCallback(DvdAbortFn fn) : Callback0p(false), fn(fn) { valid = fn != nullptr; }
    int invoke() override { return fn ? fn() : 0; }

private:
    DvdAbortFn fn;
};

class StepCBCallback : public Callback1p<int> {
public:
    explicit StepCBCallback(DvdStepFn fn) : Callback1p<int>(false), fn(fn) { valid = fn != nullptr; }
    int invoke(int step) override { return fn ? fn(step) : 0; }

private:
    DvdStepFn fn;
};

class ProgressCBCallback : public Callback2p<int, int> {
public:
    explicit ProgressCBCallback(DvdProgressFn fn) : Callback2p<int, int>(false), fn(fn) { valid = fn != nullptr; }
    int invoke(int done, int total) override { return fn ? fn(done, total) : 0; }

private:
    DvdProgressFn fn;
};

class RequantCBCallback : public Callback3p<const char*, const char*, double> {
public:
    explicit RequantCBCallback(DvdRequantFn fn) : Callback3p<const char*, const char*, double>(false), fn(fn)
    {
        valid = fn != nullptr;
    }
    int invoke(const char* in, const char* out, double factor) override { return fn ? fn(in, out, factor) : 0; }

private:
    DvdRequantFn fn;
};

// Wraps the caller's log function; level 4 lets all four message types pass.
class LogCBCallback : public LoggingCallback {
public:
    explicit LogCBCallback(DvdLogFn fn) : LoggingCallback(false, 4), fn(fn) { valid = fn != nullptr; }
    int invoke(message_type type, const char* text) override { return fn ? fn(static_cast<int>(type), text) : 0; }

private:
    DvdLogFn fn;
};

// A scoped log message: the text composed into the caller's stream is sent
// through the logger when the line goes out of scope. Owns neither.
class LogLine {
public:
    LogLine(message_type type, LoggingCallback* logger, std::stringstream* stream)
        : type(type), logger(logger), stream(stream)
    {}
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    // Compose text only when this is true.
    bool isEnabled() const;

private:
    message_type type;
    LoggingCallback* logger;
    std::stringstream* stream;
};

}  // namespace dvdcl
