/*
 * Builds the kanban boards screen. board_figures picks the non-archived boards and the board to
 * show, which is the selected one if it is still active and otherwise the first active one, then
 * collects that board's columns sorted by sort_order. render_boards_view draws the board tabs, the
 * new-board form, and a horizontally scrolling row of column cards ending in an add-column card.
 * Each column lists its non-cancelled items, each with a done check, a title that opens editing,
 * and arrows that move it to the neighbouring column. Only the column named by card_form_column
 * shows the add-card input. BoardFigures holds pointers into the app's vectors, so it is only used
 * within one build.
 */
#include "ui/views/boards/boards_view.hpp"

#include <algorithm>
#include <string>

#include "calendar/labels.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/app/plan_texts.hpp"
#include "ui/framework/window.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/views/actions/plan_actions.hpp"
#include "ui/views/boards/boards_texts.hpp"
#include "ui/views/view_kit.hpp"

namespace velto::ui {

namespace {

namespace bt = boards_texts;

// The widest a board's tab grows: about thirty letters of a name.
constexpr float kBoardTabMaxWidth = 240;

// The item and column ids are copied into the closure because the handler outlives this build.
MouseListener move_card(const WeakEntity<VeltoApp>& self, const std::string& item_id,
                        const std::string& column_id) {
  return run_op(self, [item_id, column_id](VeltoApp& a, AppContext& cx) {
    move_item_to_column(a, cx, item_id, column_id);
  });
}

// Board names, column titles and card titles go in as the buffers the app shares for them (see
// plan_texts.hpp), never copied whole on a build.
Element board_card(const VeltoApp& app, const PlannerItem& item, const BoardColumn* previous,
                   const BoardColumn* next, bool persian, const Palette& palette,
                   const WeakEntity<VeltoApp>& self) {
  const AppPreferences& prefs = app.prefs;
  // A done item gets a filled check with a mark and a muted, struck-through title; any other
  // status gets an empty box.
  const bool done = item.status == ItemStatus::Done;
  // Pressing the check calls on_item_check_click with the item's id; its element id is "bchk-" +
  // item id.
  Element check = div()
                      .id("bchk-" + item.id)
                      .w(px(18))
                      .h(px(18))
                      .no_shrink()
                      .rounded(5)
                      .border(1)
                      .center()
                      .cursor_pointer()
                      .on_press(on_item_check_click(self, item.id));
  if (done) {
    check = std::move(check)
                .bg(palette.success)
                .border_color(palette.success)
                .child(label(bt::kDoneMark, 11, 700, white()));
  } else {
    check = std::move(check).bg(palette.surface).border_color(palette.border_strong);
  }
  // Pressing the title opens the item for editing; the title fills the space left by the check and
  // may shrink to zero width.
  Element title = div()
                      .id("bedit-" + item.id)
                      .flex_1()
                      .min_w(px(0))
                      .cursor_pointer()
                      .text_size(13)
                      .font_weight(700)
                      .text_color(done ? palette.text_muted : palette.text)
                      .strikethrough(done)
                      .child(text_shared(shared_plan_text(app, item.title)))
                      .on_press(on_item_edit_click(self, item.id));

  // The arrows sit in their own row so that a card in the first or last column shows only one
  // arrow.
  Element moves = div().flex_row().gap(rem(0.25f));
  // The first column has no previous column, so its cards get no "mv-l-" button.
  if (previous != nullptr) {
    moves = std::move(moves).child(
        ui_button("mv-l-" + item.id, std::string(bt::kToPreviousColumn.pick(persian)), palette)
            .on_press(move_card(self, item.id, previous->id)));
  }
  // The last column has no next column, so its cards get no "mv-r-" button.
  if (next != nullptr) {
    moves = std::move(moves).child(
        ui_button("mv-r-" + item.id, std::string(bt::kToNextColumn.pick(persian)), palette)
            .on_press(move_card(self, item.id, next->id)));
  }

  // Each card's element id is "bcard-" + item id, so ids stay unique across all columns.
  return div()
      .id("bcard-" + item.id)
      .bg(palette.app_bg)
      .border(1)
      .border_color(palette.border_strong)
      .rounded(14)
      .padding(rem(0.625f))
      .flex_col()
      .gap(rem(0.5f))
      .child(div().flex_row().items_start().gap(rem(0.5f)).child(std::move(check)).child(std::move(title)))
      .child(
          div()
              .flex_row()
              .items_center()
              .justify_between()
              .child(ui_pill(format_duration_long(item.duration_minutes, prefs.locale, prefs.numeral_system),
                             palette.surface_alt, palette.text_secondary))
              .child(std::move(moves)));
}

Element column_card(const VeltoApp& app, const BoardFigures& figures, std::size_t index, bool persian,
                    const Palette& palette, const WeakEntity<VeltoApp>& self) {
  // The index must be below figures.columns.size(); the caller loops over exactly that range.
  const BoardColumn& column = *figures.columns[index];
  // Neighbours come from the sorted order: with columns A, B, C and index 1, previous is A and
  // next is C.
  const BoardColumn* previous = index > 0 ? figures.columns[index - 1] : nullptr;
  const BoardColumn* next = index + 1 < figures.columns.size() ? figures.columns[index + 1] : nullptr;
  // The count pill below shows the number of non-cancelled items, not every item in the column.
  const std::vector<const PlannerItem*> cards = column_cards(app, column.id);

  Element out =
      card_container(palette)
          .id("bcol-" + column.id)
          .w(px(300))
          .no_shrink()
          .padding(rem(0.75f))
          .flex_col()
          .gap(rem(0.625f))
          .child(div()
                     .flex_row()
                     .items_center()
                     .justify_between()
                     .gap(rem(0.5f))
                     .child(div().flex_1().min_w(px(0)).child(text_shared(shared_plan_text(app, column.title))
                                                                  .text_size(14.5f)
                                                                  .font_weight(800)
                                                                  .text_color(palette.text)))
                     // The count keeps ASCII digits in both languages.
                     .child(ui_pill_from_string(std::to_string(cards.size()), palette.accent_soft,
                                                palette.accent)
                                .no_shrink()));
  // Cards appear in the order of app.items, because column_cards keeps that order.
  for (const PlannerItem* item : cards) {
    out = std::move(out).child(board_card(app, *item, previous, next, persian, palette, self));
  }

  // Only the column whose id equals card_form_column gets the title input and "Add Card" button;
  // every other column shows the button that opens the form.
  if (app.card_form_column == column.id) {
    out = std::move(out).child(
        div()
            .flex_col()
            .gap(rem(0.375f))
            .child(view(app.card_title_input, text_input_render))
            .child(ui_primary_button("add-crd-" + column.id, std::string(bt::kAddCard.pick(persian)), palette)
                       .on_press(run_op(
                           self, [board = figures.shown_board.value_or(""), id = column.id](
                                     VeltoApp& a, AppContext& cx) { add_board_card(a, cx, board, id); }))));
  } else {
    // Pressing this button stores the column as the one showing the form, which moves the form
    // away from any other column.
    out = std::move(out).child(
        ui_button("open-crd-" + column.id, std::string(bt::kOpenCardForm.pick(persian)), palette)
            .w_full()
            .on_press(
                run_op(self, [id = column.id](VeltoApp& a, AppContext& cx) { open_card_form(a, cx, id); })));
  }
  return out;
}

Element add_column_card(const VeltoApp& app, bool persian, const Palette& palette,
                        const WeakEntity<VeltoApp>& self) {
  // Always the last card in the row; it reads its name from column_name_input and calls
  // add_board_column on press.
  return card_container(palette)
      .id("add-col-card")
      .w(px(260))
      .no_shrink()
      .padding(rem(0.75f))
      .flex_col()
      .gap(rem(0.5f))
      .child(label(bt::kAddColumn.pick(persian), 13, 700, palette.text_secondary).id("add-col-heading"))
      .child(view(app.column_name_input, text_input_render))
      .child(ui_button_static("add-col-btn", std::string(bt::kCreateColumn.pick(persian)), palette)
                 .on_press(run_op(self, [](VeltoApp& a, AppContext& cx) { add_board_column(a, cx); })));
}

}  // namespace

// Archived boards are left out of the tabs and can never be the shown board.
BoardFigures board_figures(const VeltoApp& app) {
  BoardFigures f;
  for (const Board& b : app.boards) {
    if (!b.is_archived) f.active_boards.push_back(&b);
  }
  // The selection can name a board that is archived or no longer present; in that case the first
  // active board is shown. For example, with b2 selected but archived and b1, b3 active, b1 is
  // shown.
  const bool selected_is_active =
      app.selected_board && std::any_of(f.active_boards.begin(), f.active_boards.end(),
                                        [&](const Board* b) { return b->id == *app.selected_board; });
  if (selected_is_active) {
    f.shown_board = app.selected_board;
  } else if (!f.active_boards.empty()) {
    f.shown_board = f.active_boards.front()->id;
  }
  // With no active boards, nothing is shown and the column list stays empty.
  if (!f.shown_board) return f;
  for (const BoardColumn& c : app.board_columns) {
    if (c.board_id == *f.shown_board) f.columns.push_back(&c);
  }
  // stable_sort keeps the app's order among columns with equal sort_order, so their order does not
  // change between frames.
  std::stable_sort(f.columns.begin(), f.columns.end(),
                   [](const BoardColumn* a, const BoardColumn* b) { return a->sort_order < b->sort_order; });
  return f;
}

// Scans every item for a matching column id and skips cancelled ones; done items stay visible with
// their check filled.
std::vector<const PlannerItem*> column_cards(const VeltoApp& app, const std::string& column_id) {
  std::vector<const PlannerItem*> out;
  for (const PlannerItem& item : app.items) {
    if (item.board_column_id == column_id && item.status != ItemStatus::Cancelled) out.push_back(&item);
  }
  return out;
}

// The chip is marked active when the shown board's id equals this board's id, and pressing it
// calls select_board.
Element board_tabs_next(const VeltoApp& app, const Board& board,
                        const std::optional<std::string>& shown_board, const Palette& palette,
                        const WeakEntity<VeltoApp>& self) {
  // A long name is cut with "…" at the tab's widest, so every board keeps a tab in sight
  // beside it (the row wraps); a board name has no shorter form to give way to first.
  return ui_chip_shared("brd-" + board.id, shared_plan_text(app, board.title), shown_board == board.id,
                        palette)
      .max_w(px(kBoardTabMaxWidth))
      .overflow_hidden()
      .ellipsis()
      .on_press(run_op(self, [id = board.id](VeltoApp& a, AppContext& cx) { select_board(a, cx, id); }));
}

Element render_boards_view(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  const bool persian = app.prefs.locale != Locale::En;
  // The figures are computed once and shared by the tabs, the column cards and the holder id
  // below.
  const BoardFigures figures = board_figures(app);

  // The tabs wrap onto new lines, so every active board stays reachable however many there are.
  Element tabs = div().id("board-tabs").flex_row().flex_wrap().gap(rem(0.375f));
  for (const Board* board : figures.active_boards) {
    tabs = std::move(tabs).child(board_tabs_next(app, *board, figures.shown_board, palette, self));
  }

  // The bar reverses direction in Persian so that the tabs start from the right and the new-board
  // form ends up on the left.
  Element bar =
      card_container(palette)
          .id("board-bar")
          .direction(persian ? FlexDirection::RowReverse : FlexDirection::Row)
          .flex_wrap()
          .items_center()
          .justify_between()
          .padding(rem(0.75f))
          .gap(rem(0.75f))
          .child(std::move(tabs))
          .child(
              div()
                  .id("board-form")
                  .flex_row()
                  .items_center()
                  .gap(rem(0.5f))
                  .child(div().w(px(210)).child(view(app.board_name_input, text_input_render)))
                  .child(ui_primary_button_static("create-board-btn",
                                                  std::string(bt::kNewBoard.pick(persian)), palette)
                             .on_press(run_op(self, [](VeltoApp& a, AppContext& cx) { add_board(a, cx); }))));

  // The scroll area holds the column cards directly: it measures only its children. In
  // Persian the row runs right to left and opens at its right end, on the first column.
  Element columns = div()
                        .id("boards-cols-scroll")
                        .direction(persian ? FlexDirection::RowReverse : FlexDirection::Row)
                        .items_start()
                        .gap(rem(0.75f))
                        .overflow_x_scroll()
                        // Room under the columns for the scroll bar.
                        .padding_bottom(px(12));
  // Without a shown board, the scroll row stays empty, including the add-column card, because
  // there is no board to add a column to.
  if (figures.shown_board) {
    for (std::size_t i = 0; i < figures.columns.size(); ++i) {
      columns = std::move(columns).child(column_card(app, figures, i, persian, palette, self));
    }
    columns = std::move(columns).child(add_column_card(app, persian, palette, self));
  }

  // The header, the bar and the column row are stacked vertically with a fixed gap between them.
  return div()
      .id("boards-view")
      .flex_col()
      .gap(rem(1))
      .child(mirrored_row(persian)
                 .id("boards-header")
                 .flex_wrap()
                 .items_center()
                 .justify_between()
                 .gap(rem(0.5f))
                 .child(label(bt::kTitle.pick(persian), 22, 800, palette.text)))
      .child(std::move(bar))
      // Scroll offsets are kept by the path of ids: under a holder named by the board, each
      // board keeps its own, and a board shown for the first time opens on its first column.
      .child(div().id("board-cols-" + figures.shown_board.value_or("")).child(std::move(columns)));
}

}  // namespace velto::ui
