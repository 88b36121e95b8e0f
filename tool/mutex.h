#pragma once
// Recursive mutexes (libuv's), and tool::lock(), the process-wide one that guards
// shared statics: name tables, stock styles, media variables, language settings.
// note: code under a lock must not wait for another thread that needs it.
namespace tool {

class mutex {
public:
    mutex();
    ~mutex();
    mutex(const mutex&) = delete;
    mutex& operator=(const mutex&) = delete;
    void lock();
    void unlock();

private:
    alignas(8) unsigned char storage[64]; // a uv_mutex_t
};

// Holds a mutex for the life of a scope, also when an exception leaves it.
class critical_section {
public:
    explicit critical_section(mutex& m) : m(m) { m.lock(); }
    ~critical_section() { m.unlock(); }
    critical_section(const critical_section&) = delete;
    critical_section& operator=(const critical_section&) = delete;

private:
    mutex& m;
};

mutex& lock();

} // namespace tool
