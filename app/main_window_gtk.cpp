// Builds the main window from the form with GTK 4 and raises the form's events.
#include "main_window_gtk.h"

#include <string>

#include "gbk.h"
#include "preview_plan.h"
#include "query.h"
#include "selected_address.h"
#include "skin_css.h"
#include "window_save.h"

namespace qz {
namespace {

// The saves' own actions in the window's group, beside the form's "selected".
constexpr char kSaveModuleAction[] = "save-module";
// Both names must match the action names given to the two extra menu items in make_controls.
// connect_events registers them as actions without a parameter.
constexpr char kSaveAllAction[] = "save-all";

// The form's client area: the Windows window's 645 x 473 less its frame and caption.
constexpr int kClientWidth = 639;
// The fixed container gets this size and the window cannot be resized, so each control's form
// coordinates stay exact.
constexpr int kClientHeight = 448;

void name_for_readers(GtkWidget* widget, const char* name)
{
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
}

// Where a control sits in the window's client area: the preview view is
// placed inside its frame by the frame's own offset.
void client_place(const ControlForm& form, int& left, int& top)
{
    left = form.left;
    top = form.top;
    // A parent of Control::count means the control sits straight in the client area. Only one
    // level of parent offset is added.
    if (form.parent != Control::count) {
        left += form_of(form.parent).left;
        top += form_of(form.parent).top;
    }
}

}  // namespace

int virtual_key_of(guint keyval)
{
    // Maps GDK key values to the integer codes the form's key handling uses, folding the several
    // GDK names of Enter and of Tab into one code each. Unlisted keys give 0.
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return 0x0D;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab: return 0x09;
    case GDK_KEY_Escape: return 0x1B;
    case GDK_KEY_space: return 0x20;
    case GDK_KEY_KP_Subtract: return 0x6D;
    case GDK_KEY_KP_Decimal: return 0x6E;
    case GDK_KEY_KP_Divide: return 0x6F;
    default: break;
    }
    // Keypad 7 gives 0x60 + 7 = 0x67, and F12 gives 0x70 + 11 = 0x7B.
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
        return 0x60 + static_cast<int>(keyval - GDK_KEY_KP_0);
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12)
        return 0x70 + static_cast<int>(keyval - GDK_KEY_F1);
    // GDK's values for digits and capital letters equal their ASCII codes, so they pass through. A
    // lowercase letter maps to its capital, so 'q' gives 'Q'.
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
        return static_cast<int>(keyval);
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z)
        return static_cast<int>(keyval - GDK_KEY_a + 'A');
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z)
        return static_cast<int>(keyval);
    return 0;
}

int modifiers_of(GdkModifierType state)
{
    // Only Control, Shift and Alt are carried over; any other modifier bit in the state is
    // dropped.
    int flags = 0;
    if (state & GDK_CONTROL_MASK)
        flags |= kCtrl;
    if (state & GDK_SHIFT_MASK)
        flags |= kShift;
    if (state & GDK_ALT_MASK)
        flags |= kAlt;
    return flags;
}

MainWindow::~MainWindow()
{
    // The save is stopped and waited for first, so its work never reports to a window being torn
    // down. built_ is cleared before the reset so that on_destroy, if the reset sets it off,
    // raises no destroying event.
    saves_.shut();
    if (menu_)
        menu_->close();
    built_ = false;
    window_.reset();
}

GtkWidget* MainWindow::make_caption()
{
    // A caption of our own, so the skin draws it as the Windows one does:
    // title on the left, minimise and close on the right, no maximise.
    GtkWidget* handle = gtk_window_handle_new();
    // A window handle lets the caption drag the window. The title expands and ellipsizes, so the
    // buttons stay at the right edge.
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_add_css_class(handle, "qz-caption");
    GtkWidget* title = gtk_label_new(kWindowTitle);
    gtk_widget_add_css_class(title, "qz-title");
    gtk_label_set_xalign(GTK_LABEL(title), 0);
    gtk_label_set_ellipsize(GTK_LABEL(title), PANGO_ELLIPSIZE_END);
    gtk_widget_set_hexpand(title, TRUE);
    GtkWidget* buttons = gtk_window_controls_new(GTK_PACK_END);
    // In GTK's layout string the part before the colon is the left side, here empty; the right
    // side shows minimise, then close.
    gtk_window_controls_set_decoration_layout(GTK_WINDOW_CONTROLS(buttons), ":minimize,close");
    gtk_box_append(GTK_BOX(bar), title);
    gtk_box_append(GTK_BOX(bar), buttons);
    gtk_window_handle_set_child(GTK_WINDOW_HANDLE(handle), bar);
    return handle;
}

bool MainWindow::make_controls(GtkWidget* fixed)
{
    // The preview is created first because the html_view entry below takes its widget.
    if (!preview_.create())
        return false;
    // Each form entry is made by its kind, given the form's size, put at its absolute client
    // position and stored at its Control index.
    for (int i = 0; i < static_cast<int>(Control::count); ++i) {
        const ControlForm& form = kControls[i];
        GtkWidget* made = nullptr;
        switch (form.kind) {
        case ControlKind::label:
            made = gtk_label_new(form.text);
            gtk_label_set_xalign(GTK_LABEL(made), 0);
            gtk_label_set_yalign(GTK_LABEL(made), 0.5f);
            break;
        case ControlKind::edit:
            made = gtk_entry_new();
            gtk_editable_set_text(GTK_EDITABLE(made), form.text);
            gtk_editable_set_alignment(GTK_EDITABLE(made), 0.5f);
            // A width of one character lets the size request, not the text, set the entry's width.
            // A maximum length of 0 means no limit.
            gtk_editable_set_width_chars(GTK_EDITABLE(made), 1);
            gtk_entry_set_max_length(GTK_ENTRY(made), 0);
            name_for_readers(made, form_of(Control::label).text);
            break;
        case ControlKind::push_button: {
            made = gtk_button_new_with_label(form.text);
            // The label inside the button wraps and centres, so long texts fit the form's fixed
            // size.
            GtkWidget* text = gtk_button_get_child(GTK_BUTTON(made));
            gtk_label_set_wrap(GTK_LABEL(text), TRUE);
            gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
            break;
        }
        case ControlKind::list_view:
            made = gtk_scrolled_window_new();
            gtk_widget_add_css_class(made, "qz-list");
            // Without overlay scrolling the scroll bars stay shown and take their own room beside
            // the rows.
            gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(made), FALSE);
            gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(made), results_.view());
            name_for_readers(results_.view(), kColumns[1].title);
            break;
        case ControlKind::group_box:
            made = gtk_frame_new(form.text);
            gtk_frame_set_label_align(GTK_FRAME(made), 0);
            name_for_readers(made, form.text);
            break;
        case ControlKind::html_view:
            made = preview_.widget();
            gtk_widget_add_css_class(made, "qz-preview");
            name_for_readers(made, form_of(Control::frame).text);
            break;
        }
        // A null widget ends the build with false.
        if (!made)
            return false;
        gtk_widget_set_size_request(made, form.width, form.height);
        int left = 0, top = 0;
        client_place(form, left, top);
        gtk_fixed_put(GTK_FIXED(fixed), made, left, top);
        controls_[i] = made;
    }
    account_.attach(control(Control::account));
    for (std::size_t i = 0; i < kMenuItems.size(); ++i)
        menu_items_[i] = {static_cast<int>(kMenuItems[i].item), kMenuItems[i].text};
    // The saves' items are this window's own: the form, and with it the
    // Windows program's menu, keeps its two.
    const int next = static_cast<int>(kMenuItems.size()) + 1;
    // With two form items, next is 3, so the save items are numbered 3 and 4.
    menu_items_[kMenuItems.size()] = {next, kSaveModuleText, kSaveModuleAction};
    menu_items_[kMenuItems.size() + 1] = {next + 1, kSaveAllText, kSaveAllAction};
    // The menu is made over the list view only after every item, the save items included, is in
    // menu_items_.
    menu_.emplace(results_.view(), menu_items_);
    gtk_fixed_put(GTK_FIXED(fixed), saves_.build_progress(), kSaveProgressLeft, kSaveProgressTop);
    return true;
}

void MainWindow::fill_list()
{
    // The hint rows come from no search, so the account and capture are cleared. The fill count is
    // recorded so end_fill can tell a later search's fill apart.
    results_.remove_all();
    // The form's texts are UTF-8; a row holds the service's GBK bytes, as a
    // found address does, so the actions treat the hint rows alike.
    for (const auto& hint : kHintRows) {
        // Inserting at row_count appends, keeping the hint rows in the form's order.
        const int row = results_.insert_row(results_.row_count(), account_bytes_from_utf8(hint[0]).c_str());
        results_.set_cell(row, 1, account_bytes_from_utf8(hint[1]).c_str());
    }
    results_.end_fill();
    listed_fills_ = results_.fills();
    listed_account_.clear();
    listed_capture_.reset();
}

void MainWindow::end_fill()
{
    results_.end_fill();
    // The box still holds what the search sent.
    if (results_.fills() != listed_fills_) {
        listed_fills_ = results_.fills();
        listed_account_ = account_.text().view();
        listed_capture_ = std::move(next_capture_);
    }
    next_capture_.reset();
}

bool MainWindow::build()
{
    window_.reset(GTK_WINDOW(gtk_window_new()));
    if (!window_)
        return false;
    GtkWindow* window = window_.get();
    gtk_window_set_title(window, kWindowTitle);
    gtk_window_set_resizable(window, FALSE);
    gtk_widget_add_css_class(GTK_WIDGET(window), kSkinnedWindowClass);
    gtk_window_set_titlebar(window, make_caption());
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, kClientWidth, kClientHeight);
    // The frame's sides and bottom around the client area, for the skin.
    GtkWidget* edge = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_add_css_class(edge, "qz-edge");
    gtk_box_append(GTK_BOX(edge), fixed);
    gtk_window_set_child(window, edge);
    if (!make_controls(fixed)) {
        window_.reset();  // takes every control made so far with it
        controls_ = {};
        return false;
    }
    saves_.attach(window);
    fill_list();
    connect_events();
    // The loop exists before created is raised; run() spins it until on_destroy quits it.
    loop_.reset(g_main_loop_new(nullptr, FALSE));
    built_ = true;
    // Control::count stands for the window itself, not a control. built_ is set first, so a
    // destroy from here on raises destroying.
    raise(Control::count, Event::created);
    return true;
}

void MainWindow::connect_events()
{
    GtkWindow* window = window_.get();
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);

    // The window's keys come first, before the focused control sees them.
    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(on_key), this);
    gtk_widget_add_controller(GTK_WIDGET(window), keys);

    g_signal_connect(control(Control::search), "clicked", G_CALLBACK(on_clicked), this);

    GtkEventController* focus = gtk_event_controller_focus_new();
    g_signal_connect(focus, "enter", G_CALLBACK(on_account_focus), this);
    gtk_widget_add_controller(control(Control::account), focus);

    // Presses on the list's rows area, seen before the list handles them;
    // the scroll bars are outside the view and raise nothing.
    GtkGesture* press = gtk_gesture_click_new();
    // Button 0 lets the gesture see every mouse button; on_list_press tells them apart.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(press), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
    g_signal_connect(press, "pressed", G_CALLBACK(on_list_press), this);
    gtk_widget_add_controller(results_.view(), GTK_EVENT_CONTROLLER(press));

    // The group and actions are unreferenced at the end of this scope, but the action map and the
    // window each keep their own reference. So save_module_ and save_all_ stay valid while the
    // window lives.
    Owned<GSimpleActionGroup*, g_object_unref> actions(g_simple_action_group_new());
    // The form's items share one action whose int32 parameter is the item's number.
    Owned<GSimpleAction*, g_object_unref> selected(g_simple_action_new(kMenuAction, G_VARIANT_TYPE_INT32));
    g_signal_connect(selected.get(), "activate", G_CALLBACK(on_menu_item), this);
    g_action_map_add_action(G_ACTION_MAP(actions.get()), G_ACTION(selected.get()));
    Owned<GSimpleAction*, g_object_unref> save_module(g_simple_action_new(kSaveModuleAction, nullptr));
    g_signal_connect(save_module.get(), "activate", G_CALLBACK(on_save_module), this);
    g_action_map_add_action(G_ACTION_MAP(actions.get()), G_ACTION(save_module.get()));
    save_module_ = save_module.get();
    Owned<GSimpleAction*, g_object_unref> save_all(g_simple_action_new(kSaveAllAction, nullptr));
    g_signal_connect(save_all.get(), "activate", G_CALLBACK(on_save_all), this);
    g_action_map_add_action(G_ACTION_MAP(actions.get()), G_ACTION(save_all.get()));
    save_all_ = save_all.get();
    gtk_widget_insert_action_group(GTK_WIDGET(window), kMenuActionGroup, G_ACTION_GROUP(actions.get()));
}

void MainWindow::show()
{
    gtk_window_present(window_.get());
    // Ruffle takes a second or two to get ready; it does so while the user
    // types and searches, once the window is on the screen.
    g_idle_add_once([](gpointer self) { static_cast<MainWindow*>(self)->preview_.warm_up(); }, this);
}

void MainWindow::run()
{
    // Blocks until on_destroy quits the loop; without a window it returns at once.
    if (window_)
        g_main_loop_run(loop_.get());
}

void MainWindow::focus(Control target)
{
    // The results control is the scrolled window, so focus goes to the list view inside it.
    GtkWidget* widget = target == Control::results ? results_.view() : control(target);
    gtk_widget_grab_focus(widget);
}

void MainWindow::raise(Control control, Event event, const EventArgs& args, int menu_item)
{
    // A control and event with no bound handler do nothing. menu_item picks the handler for a
    // selected menu item.
    Handler handler = bound_handler(control, event, menu_item);
    if (handler != Handler::none)
        sink_.run(handler, args);
}

Control MainWindow::focused_control() const
{
    // Focus on a control's inner widget, such as an entry's text or the list inside its scrolled
    // window, still counts as that control. Control::count means none of them holds focus.
    GtkWidget* focused = gtk_root_get_focus(GTK_ROOT(window_.get()));
    for (int i = 0; focused && i < static_cast<int>(Control::count); ++i) {
        if (controls_[i] && (focused == controls_[i] || gtk_widget_is_ancestor(focused, controls_[i])))
            return static_cast<Control>(i);
    }
    return Control::count;
}

void MainWindow::move_focus(bool backwards) { focus(tab_neighbour(focused_control(), backwards)); }

gboolean MainWindow::on_key(GtkEventControllerKey*, guint keyval, guint, GdkModifierType state, gpointer self)
{
    auto* window = static_cast<MainWindow*>(self);
    const int key = virtual_key_of(keyval);
    const int modifiers = modifiers_of(state);
    switch (window_key_action(key, modifiers)) {
    case KeyAction::next_control: window->move_focus(false); return TRUE;
    case KeyAction::previous_control: window->move_focus(true); return TRUE;
    case KeyAction::close: gtk_window_close(window->window_.get()); return TRUE;
    case KeyAction::pass: break;
    }
    const Control focused = window->focused_control();
    // The account box's keys are raised but not consumed, so the entry still gets them after the
    // handler runs.
    if (focused == Control::account) {
        EventArgs args;
        args.key_code = reported_key_code(key);
        args.modifiers = modifiers;
        window->raise(Control::account, Event::key_pressed, args);
    }
    // The form has no default button, and Enter on the search button does
    // nothing, though a GTK button would take it as a click.
    if (focused == Control::search && key == 0x0D)
        return TRUE;
    return FALSE;
}

void MainWindow::on_list_press(GtkGestureClick* gesture, int presses, double x, double y, gpointer self)
{
    auto* window = static_cast<MainWindow*>(self);
    GtkResultList& list = window->results_;
    // The column titles raise nothing, as the header is apart on Windows.
    if (list.on_header(x, y))
        return;
    const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
    EventArgs args;
    args.x = static_cast<int>(x);
    args.y = static_cast<int>(y);
    if (GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(gesture)))
        args.modifiers = modifiers_of(gdk_event_get_modifier_state(event));
    if (button == GDK_BUTTON_SECONDARY) {
        // As in GTK's own lists, the row under a right press becomes the
        // one the menu acts on; below the rows the selection stays.
        const int row = list.row_at(x, y);
        if (row >= 0)
            list.select_row(row);
        // The save items' state is refreshed before right_pressed is raised, so the items match
        // the selection just made and whether a save runs.
        window->menu_->set_pointer(x, y);
        window->update_save_items();
        window->raise(Control::results, Event::right_pressed, args);
    } else if (button == GDK_BUTTON_PRIMARY && presses == 2) {
        // Only a double primary press raises anything here; a single press is left to the list.
        window->raise(Control::results, Event::double_clicked, args);
    }
}

void MainWindow::on_clicked(GtkButton*, gpointer self)
{
    static_cast<MainWindow*>(self)->raise(Control::search, Event::clicked);
}

void MainWindow::on_account_focus(GtkEventControllerFocus*, gpointer self)
{
    static_cast<MainWindow*>(self)->raise(Control::account, Event::got_focus);
}

void MainWindow::on_menu_item(GSimpleAction*, GVariant* parameter, gpointer self)
{
    static_cast<MainWindow*>(self)->raise(Control::count, Event::selected, {}, g_variant_get_int32(parameter));
}

void MainWindow::update_save_items()
{
    // Saving one module needs the selected row to hold a web address, and saving all needs any row
    // to hold one. Neither is enabled while a chooser is open or a save runs. The scan stops at
    // the first web address.
    const int selected = results_.selected_row();
    const bool one = selected >= 0 && web_address(results_.cell(selected, kAddressColumn));
    bool any = false;
    for (int row = 0; !any && row < results_.row_count(); ++row)
        any = web_address(results_.cell(row, kAddressColumn));
    const bool idle = !saves_.busy();
    g_simple_action_set_enabled(save_module_, idle && one);
    g_simple_action_set_enabled(save_all_, idle && any);
}

ListedModules MainWindow::listed_modules()
{
    // Every non-empty address is taken, web or not. The account and capture are those recorded at
    // the last fill, and the page address is made only for a non-empty account.
    ListedModules rows;
    rows.addresses.reserve(static_cast<std::size_t>(results_.row_count()));
    for (int row = 0; row < results_.row_count(); ++row) {
        std::string_view address = results_.cell(row, kAddressColumn);
        if (!address.empty())
            rows.addresses.emplace_back(address);
    }
    rows.account = listed_account_;
    if (!listed_account_.empty())
        rows.page = std::string(query_address(listed_account_).view());
    rows.capture = listed_capture_;
    return rows;
}

void MainWindow::on_save_module(GSimpleAction*, GVariant*, gpointer self)
{
    auto* window = static_cast<MainWindow*>(self);
    // With no selected row nothing happens, and save_module itself refuses when busy or given a
    // non-web address. The listed capture's timestamp picks the archived copy; an empty one means
    // now.
    const int row = window->results_.selected_row();
    if (row >= 0)
        window->saves_.save_module(std::string(window->results_.cell(row, kAddressColumn)),
                                   window->listed_capture_ ? window->listed_capture_->timestamp : std::string());
}

void MainWindow::on_save_all(GSimpleAction*, GVariant*, gpointer self)
{
    auto* window = static_cast<MainWindow*>(self);
    window->saves_.save_all(window->listed_modules());
}

void MainWindow::on_destroy(GtkWidget*, gpointer self)
{
    auto* window = static_cast<MainWindow*>(self);
    // A save under way stops and is waited for while its widgets are still there.
    window->saves_.shut();
    if (window->menu_)
        window->menu_->close();
    // built_ makes sure destroying is raised once, whether this runs from GTK alone or after the
    // destructor has cleared it.
    if (window->built_) {
        window->built_ = false;
        window->raise(Control::count, Event::destroying);
    }
    window->window_.release();  // GTK is destroying it already
    // Clearing controls_ keeps focused_control from reaching dead widgets, and quitting the loop
    // lets run() return.
    window->controls_ = {};
    if (window->loop_)
        g_main_loop_quit(window->loop_.get());
}

}  // namespace qz
