// The word that this window (in the browser: this tab) will not save: another run of the
// game holds the data folder (the first one opened keeps writing it), or the browser refuses
// the page its storage, so this one plays with its preferences in memory. The label this
// sits on shows only in such a run, with the reason that holds.
#pragma once

#include "platform/scene/component.h"

class SavesNotice : public Component {
  public:
    void Start() override;
};
