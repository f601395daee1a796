// Ref<T>: the holder of a counted reference to a runtime object or interface. Constructing
// from a raw pointer adds a reference; Ref::adopt takes over one the caller already owns.
// Only objects made on the heap for counting may be held: never one on the stack or inside
// another object (see the lifetime rule in Object.h).
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace olv {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    Ref(const Ref& other) : Ref(other.m_p) {}
    Ref(Ref&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get()))
    {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept : m_p(other.detach())
    {}
    ~Ref()
    {
        if (m_p)
            m_p->Release();
    }

    Ref& operator=(Ref other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    // Takes over a reference that the caller already holds (no AddRef).
    static Ref adopt(T* p)
    {
        Ref r;
        r.m_p = p;
        return r;
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(m_p, nullptr); }
    void reset() { Ref().swap(*this); }
    void swap(Ref& other) noexcept { std::swap(m_p, other.m_p); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    template <class U>
    friend bool operator==(const Ref& a, const Ref<U>& b)
    {
        return a.get() == b.get();
    }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.m_p == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.m_p == b; }

private:
    T* m_p = nullptr;
};

// Creates an object and hands back the first reference to it.
template <class T, class... Args>
Ref<T> make(Args&&... args)
{
    return Ref<T>(new T(std::forward<Args>(args)...));
}

// Checked down-cast between runtime types; none when the object is of another class.
template <class T, class U>
Ref<T> ref_cast(const Ref<U>& r)
{
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

} // namespace olv

template <class T>
struct std::hash<olv::Ref<T>> {
    std::size_t operator()(const olv::Ref<T>& r) const noexcept { return std::hash<T*>()(r.get()); }
};
