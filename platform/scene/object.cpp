// Clone remapping of weak handles.
#include "platform/scene/object.h"

namespace {
// Scopes nest per thread through outer_: copied Refs are noted in the innermost one, and Remap
// leaves those pointing outside the template as they are.
thread_local CloneScope* currentScope = nullptr;
}

CloneScope::CloneScope() : outer_(currentScope) {
    currentScope = this;
}
CloneScope::~CloneScope() {
    currentScope = outer_;
}

void CloneScope::Note(RefBase* ref) {
    if (currentScope) currentScope->refs_.push_back(ref);
}

void CloneScope::Remap() {
    for (RefBase* ref : refs_) {
        auto it = map_.find(ref->RawTarget());
        if (it != map_.end()) ref->Reset(it->second);
    }
    refs_.clear();
}
