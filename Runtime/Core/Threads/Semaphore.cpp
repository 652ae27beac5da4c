#include "Runtime/Core/Threads/Semaphore.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
void ReportFailure(const char* operation)
{
    const int error = errno;
    char message[128];
    std::snprintf(message, sizeof(message), "Semaphore %s failed: %s", operation, std::strerror(error));
    LogMessage(message, error, __FILE__, __LINE__, kLogModeError, 0);
}
}

Semaphore::Semaphore()
{
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        ReportFailure("creation");
}

Semaphore::~Semaphore()
{
    sem_destroy(&m_Semaphore);
}

void Semaphore::Signal()
{
    if (sem_post(&m_Semaphore) != 0)
        ReportFailure("signal");
}

void Semaphore::Signal(int count)
{
    for (int i = 0; i < count; ++i)
        Signal();
}

void Semaphore::WaitForSignal()
{
    while (sem_wait(&m_Semaphore) != 0)
    {
        if (errno != EINTR)
        {
            ReportFailure("wait");
            return;
        }
    }
}

bool Semaphore::TryWaitForSignal()
{
    for (;;)
    {
        if (sem_trywait(&m_Semaphore) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void Semaphore::Reset()
{
    sem_destroy(&m_Semaphore);
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        ReportFailure("creation");
}
