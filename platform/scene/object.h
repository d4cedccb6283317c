// The base of everything a scene owns, and the weak handle that reads as null once its
// target is gone. Ownership: a scene owns its objects, an object its children and
// components; a Ref never owns. Raw pointers are for the duration of a call only.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

class Object;

// Shared by an object and every Ref to it; the object clears it when it dies.
struct ObjectHandle {
    Object* target = nullptr;
};

class Object {
  public:
    Object() : handle_(std::make_shared<ObjectHandle>(ObjectHandle{this})) {}
    // A copy is a new object with a handle of its own.
    Object(const Object&) : Object() {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() { handle_->target = nullptr; }

    const std::shared_ptr<ObjectHandle>& Handle() const { return handle_; }

  private:
    std::shared_ptr<ObjectHandle> handle_;
};

class RefBase;

// While a template is being cloned, every Ref copied into the clone is noted here so
// that references into the template can be pointed at the clone afterwards.
class CloneScope {
  public:
    CloneScope();
    ~CloneScope();
    CloneScope(const CloneScope&) = delete;
    CloneScope& operator=(const CloneScope&) = delete;

    void Map(const Object* original, Object* clone) { map_[original] = clone; }
    // Points every noted Ref whose target is in the template at its clone.
    void Remap();

    static void Note(RefBase* ref);

  private:
    std::unordered_map<const Object*, Object*> map_;
    std::vector<RefBase*> refs_;
    CloneScope* outer_;
};

class RefBase {
  public:
    RefBase() = default;
    explicit RefBase(const Object* o) : handle_(o ? o->Handle() : nullptr) {}
    RefBase(const RefBase& o) : handle_(o.handle_) { CloneScope::Note(this); }
    RefBase(RefBase&& o) noexcept : handle_(std::move(o.handle_)) {}
    RefBase& operator=(const RefBase& o) = default;
    RefBase& operator=(RefBase&& o) noexcept = default;

    Object* RawTarget() const { return handle_ ? handle_->target : nullptr; }
    void Reset(const Object* o) { handle_ = o ? o->Handle() : nullptr; }

  private:
    std::shared_ptr<ObjectHandle> handle_;
};

template <class T>
class Ref : public RefBase {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* target) : RefBase(target) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : RefBase(o.get()) {}

    T* get() const { return static_cast<T*>(RawTarget()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
};
