#pragma once
// Long texts of the plan lists, shared with the views that show them whole.
//
// A view that shows a record's title or description whole (it wraps) hands the text system a
// shared buffer (`text_shared`) instead of a copy, so that a build of the screen costs what it
// shows whatever the length of the text. The lists themselves hold their texts by value, so a
// long text gets one shared copy, made when a view first shows it and kept in `VeltoApp` while
// the lists stay as they are; every build in between shares it. When the lists change, a text
// whose letters are the same as one shown before gets that copy back (compared, not copied
// again), so a change of one record costs the others' lengths no copy.
// A short text is simply copied: that costs no more than the lookup.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/app/app_state.hpp"

namespace velto::ui {

// Texts shorter than this are copied on each call rather than kept.
inline constexpr size_t kKeptPlanTextBytes = 4096;

// `field`, a text of a record in `app`'s plan lists (a reference into the lists, not a copy),
// as a shared buffer for text_shared(): the one kept for it while the lists stay as they are.
std::shared_ptr<const std::string> shared_plan_text(const VeltoApp& app, const std::string& field);

// The same for a text made from `field` (`make(field)`, a line that quotes it): kept under
// `form`, which names everything else the made text depends on (its words, language, numbers),
// and made again only when the lists change or for another form.
std::shared_ptr<const std::string> shared_plan_text(
    const VeltoApp& app, const std::string& field, std::string_view form,
    const std::function<std::string(const std::string&)>& make);

}  // namespace velto::ui
