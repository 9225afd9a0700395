// Locks for the parts that several threads may share: the standard ones
// natively; none in the Windows build, whose MinGW threads model has neither
// std::mutex nor std::thread, and whose programs run those parts on one
// thread (qzflash-cli.exe fetches one capture at a time).
#pragma once

#ifndef _WIN32
#include <condition_variable>
#include <mutex>
#endif

namespace qz {

#ifdef _WIN32
struct Mutex {
    void lock() {}
    void unlock() {}
};
struct Condition {
    template <class Lock, class Ready>
    void wait(Lock&, Ready)
    {}
    void notify_all() {}
};
#else
using Mutex = std::mutex;
using Condition = std::condition_variable;
#endif

}  // namespace qz
