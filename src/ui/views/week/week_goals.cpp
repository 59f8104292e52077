// The goals pinned to the week: one card each with its share of steps done.
#include <optional>
#include <utility>

#include "ui/theme/widgets.hpp"
#include "ui/views/goal_progress.hpp"
#include "ui/views/week/week_sections.hpp"

namespace velto::ui::week {

namespace {

MouseListener on_open_goals_view(WeakEntity<VeltoApp> self) {
  return [self = std::move(self)](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      app.view = MainView::Goals;
      cx.notify();
    });
  };
}

// What a goal's card shows of it: its title goes in cut to one line, so the start that line
// is drawn from is all the key holds (a long title is neither copied whole nor compared whole
// on each build).
struct PinnedGoal {
  std::string id;
  std::string title;  // cut_line_start of the goal's title
  friend bool operator==(const PinnedGoal&, const PinnedGoal&) = default;
};

// Everything the goals section is built from (see memo() in element.hpp).
struct PinnedGoalsKey {
  std::vector<PinnedGoal> goals;  // the active goals pinned to the week, in list order
  std::vector<GoalProgress> progress;
  SectionLook look;  // language and digits matter here
  friend bool operator==(const PinnedGoalsKey&, const PinnedGoalsKey&) = default;
};

Element goal_card(const Look& page, const PinnedGoal& g, const GoalProgress& progress) {
  const Palette& p = page.palette;
  return div()
      .id("wk-goal-" + g.id)
      .w(px(230))
      .flex_col()
      .gap(rem(0.5f))
      .padding(rem(0.75f))
      .rounded(16)
      .bg(p.app_bg)
      .border(1)
      .border_color(p.border)
      .cursor_pointer()
      .on_press(on_open_goals_view(page.self))
      .child(div()
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .gap(rem(0.5f))
                 .child(div()
                            .flex_1()
                            .min_w(px(0))
                            .text_size(13)
                            .font_weight(700)
                            .text_color(p.text)
                            .ellipsis()
                            .child(text(g.title)))
                 .child(div().id("pct").no_shrink().child(
                     ui_pill_from_string(page.number(progress.percent) + "%", p.accent_soft, p.accent))))
      .child(div()
                 .w_full()
                 .h(px(5))
                 .rounded(9999)
                 .bg(p.surface_alt)
                 .child(div()
                            .h_full()
                            .w(percent(std::min(progress.ratio, 1.0f) * 100))
                            .rounded(9999)
                            .bg(p.accent)));
}

Element build_pinned_goals(const PinnedGoalsKey& k) {
  const Look page = look_of(k.look);
  const Palette& p = page.palette;
  const WeekTexts& t = page.texts;
  Element header = page.mirrored_row()
                       .items_center()
                       .justify_between()
                       .child(div().text_size(15).font_weight(800).text_color(p.text).child(
                           text(std::string(t.goals_title))))
                       .child(ui_button_static("wk-all-goals", std::string(t.all_goals), p)
                                  .on_press(on_open_goals_view(page.self)));
  Element body;
  if (k.goals.empty()) {
    body = div()
               .id("wk-goals-empty")
               .text_size(12.5f)
               .text_color(p.text_secondary)
               .child(text(std::string(t.no_goals)));
  } else {
    body = div().id("wk-goal-cards").flex_row().flex_wrap().gap(rem(0.75f));
    for (size_t i = 0; i < k.goals.size() && i < k.progress.size(); ++i) {
      body = std::move(body).child(goal_card(page, k.goals[i], k.progress[i]));
    }
  }
  return card_container(p)
      .id("wk-goals")
      .flex_col()
      .gap(rem(0.75f))
      .padding(rem(1))
      .child(std::move(header))
      .child(std::move(body));
}


}  // namespace

Element pinned_goals(const Page& page) {
  PinnedGoalsKey key{.look = section_look(page)};
  std::optional<GoalProgressTable> table;
  for (const Goal& g : page.app.goals) {
    if (!g.is_pinned_to_week || g.status != GoalStatus::Active) continue;
    if (!table) table.emplace(page.app.goal_steps);
    key.goals.push_back({g.id, std::string(cut_line_start(g.title))});
    key.progress.push_back(table->of(g.id));
  }
  return memo("wk-goals", std::move(key), build_pinned_goals);
}

}  // namespace velto::ui::week
