#include "separability/solver_thread.h"

#include <malloc.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>

#include "separability/solver_memory.h"

namespace trainers::separability {
namespace {

// How often a caller waiting for the solver hears that it is still working.
constexpr std::chrono::milliseconds STILL_WORKING_INTERVAL{50};

// The worker's stack: GLPK and GMP need little of it, and the default of the
// main thread's limit (8 MiB, say) would count in full against a limit of
// the address space.
constexpr std::size_t WORKER_STACK = std::size_t{512} * 1024;

// What the worker thread is given and gives back.
struct WorkerTask {
  const std::function<void()>* work;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
};

// Runs `work`, keeping what it throws; the solver libraries' state of this
// thread is released at its end.
void run_work(const std::function<void()>& work, std::exception_ptr& failure) {
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  release_solver_libraries();
}

void* worker_main(void* argument) {
  auto& task = *static_cast<WorkerTask*>(argument);
  run_work(*task.work, task.failure);
  const std::lock_guard lock(task.mutex);
  task.done = true;
  task.finished.notify_one();
  return nullptr;
}

}  // namespace

void run_beside(const std::function<void()>& still_working, const std::function<void()>& work) {
  // One malloc arena for every thread: a second one would reserve 64 MiB of
  // address space for the worker's few allocations.
  mallopt(M_ARENA_MAX, 1);
  WorkerTask task;
  task.work = &work;
  pthread_attr_t attributes;
  pthread_t worker;
  const bool started = pthread_attr_init(&attributes) == 0 &&
                       pthread_attr_setstacksize(&attributes, WORKER_STACK) == 0 &&
                       pthread_create(&worker, &attributes, worker_main, &task) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    run_work(work, task.failure);
  } else {
    {
      std::unique_lock lock(task.mutex);
      while (!task.finished.wait_for(lock, STILL_WORKING_INTERVAL, [&] { return task.done; })) {
        if (still_working) {
          lock.unlock();
          still_working();
          lock.lock();
        }
      }
    }
    pthread_join(worker, nullptr);
  }
  if (task.failure) {
    std::rethrow_exception(task.failure);
  }
}

}  // namespace trainers::separability
