/*
 * Runs routines on detached pthreads behind waitable handles. CreateThread registers a Thread
 * object in the handle table. It then passes the routine, its parameter and a shared hold on that
 * object to RunThread through a heap StartBlock, and blocks until the new thread reports its id.
 * The thread marks the object ended after the routine returns, and Wait on the handle watches for
 * that; the StartBlock's shared_ptr keeps the object alive while the thread runs.
 */
#include "Thread.h"

#include "HandleTable.h"

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Counted per thread and raised by ThreadCreationFailsForTest, so failures forced by one test
// thread leave CreateThread on other threads untouched.
thread_local int t_failCreation = 0;

class Thread : public kalvor::WaitableObject {
public:
    DWORD Wait(DWORD milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_ended && m_id == GetCurrentThreadId()) {
            errno = EDEADLK;  // it would wait for itself for ever
            return WAIT_FAILED;
        }
        return kalvor::WaitUntil(m_changed, lock, milliseconds, [&] { return m_ended; }) ? WAIT_OBJECT_0
                                                                                          : WAIT_TIMEOUT;
    }

    void Started(DWORD id)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_id = id;
        m_changed.notify_all();
    }

    DWORD AwaitId()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Blocks the creator until RunThread calls Started; m_id stays 0 until then.
        m_changed.wait(lock, [&] { return m_id != 0; });
        return m_id;
    }

    void Ended()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    DWORD m_id = 0;
    bool m_ended = false;
};

struct StartBlock {
    LPTHREAD_START_ROUTINE routine;
    void* parameter;
    std::shared_ptr<Thread> thread;  // the thread's own hold on its object
};

void* RunThread(void* argument)
{
    StartBlock* start = static_cast<StartBlock*>(argument);
    start->thread->Started(GetCurrentThreadId());
    start->routine(start->parameter);
    // Ended runs only after the routine returns, so a waiter woken by it sees the routine's work
    // finished.
    start->thread->Ended();
    // Freeing the StartBlock drops the thread's own hold on its Thread object.
    delete start;
    return nullptr;
}

}  // namespace

HANDLE CreateThread(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD* threadId)
{
    if (!routine) {
        errno = EINVAL;
        return nullptr;
    }
    if (t_failCreation > 0) {
        errno = EAGAIN;
        return nullptr;
    }
    const auto thread = std::make_shared<Thread>();
    const HANDLE handle = kalvor::RegisterHandle(thread);
    // When registration fails, nothing has been started and no StartBlock exists yet.
    if (!handle) return nullptr;
    StartBlock* start = new StartBlock{routine, parameter, thread};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Nobody joins the pthread: the handle's wait stands in for that.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t ignored;
    const int failure = pthread_create(&ignored, &attributes, RunThread, start);
    pthread_attr_destroy(&attributes);
    if (failure != 0) {
        // On failure the block and the handle are undone, and pthread_create's error code becomes
        // errno.
        delete start;
        kalvor::RemoveHandle(handle);
        errno = failure;
        return nullptr;
    }
    // Waiting for the id fills *threadId before the return, even if the routine finishes at once.
    const DWORD id = thread->AwaitId();
    if (threadId) *threadId = id;
    return handle;
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(gettid());
}

ThreadCreationFailsForTest::ThreadCreationFailsForTest() { ++t_failCreation; }
ThreadCreationFailsForTest::~ThreadCreationFailsForTest() { --t_failCreation; }
