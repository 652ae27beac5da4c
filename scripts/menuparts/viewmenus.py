# The view-model menus of the menu scene, for scripts/make-menu-interface: the main menu's view
# model (MnMainMenu) with its own canvas (the play page, the quick-battle and custom-battle pages
# and the busy overlay), the level menu, the fleet menu with its editor prefab, the subscribe view,
# the host menu of two-device battles with its room, player, chat and leaderboard rows, the
# authentication view and the leaderboard menu, the level descriptions with their service and the
# start-up steps; the home screen's entry button
# bound to the view model's ShowPlay. Each view is written as a prefab of its own
# (Content/prefabs/menus/View*.json) and placed in the scene as the same tree, as the notices are.
#
# The writer's helpers (Node, rect, button, ...) are the calling script's own: `m` below.
import csv, os, sys

m = sys.modules["__main__"]

MAIN = "Game.MnMainMenu"
LEVELS = "Game.MnLevelMenu"
FLEET = "Game.MnFleetMenu"
SUBSCRIBE = "Game.MnSubscribeView"
OPTIONS = "Game.MnOptionsMenu"
SLOTS = "Game.SaveSlotMenu"
HOST = "Game.MnHostMenu"
AUTH = "Game.MnAuthenticateView"
BOARD = "Game.MnLeaderboardMenu"
TEXT = "QuellinEngine.UI.Text"

# The scene's objects the views name (the start screen's scene loader), and where the views sit.
VIEWS_PATH = "/MenuContent/ViewMenus"
SCENE_LOADER = "@scene:/MenuContent/StartScreen#Game.SceneLoader"


def view_ref(name, cls):
    return "@scene:" + VIEWS_PATH + "/" + name + "#" + cls


def bound(name, prop, target=None, invert=False):
    fields = {"propertyName": prop}
    if target is not None:
        fields["Target"] = target
    if invert:
        fields["Invert"] = True
    return m.script(name, fields)


def text_node(name, pos, size, prop=None, term=None, fsize=20, align=4, c=None):
    comps = [m.cr(), m.text_comp("", fsize, c or m.WHITE, align)]
    if prop:
        comps.append(bound("Game.TextBinding", prop))
    if term:
        comps.append(m.script("Game.MenuLabel", {"term": term}))
    return m.Node(name, m.rect(pos, size), comps)


def view_root(name, order, cls, fields):
    # A view's canvas: the view model, its instance context, and its window shown while visible.
    root = m.Node(name, {})
    window = m.Node("Window", m.full(), active=False)
    root.add(window)
    view = m.ref(root, cls)
    root.comps = m.canvas_comps(order) + [m.script(cls, fields),
                                         m.script("Game.BindingContext", {"Mode": 1, "InstanceSource": view}),
                                         m.script("Game.ActiveBinding", {"propertyName": "IsVisible",
                                                                         "Target": m.ref(window)})]
    return root, window, view


def box(size, pos=(0, 0)):
    return m.Node("Box", m.rect(pos, size), [m.cr(), m.image(m.col(0.08, 0.14, 0.22, 0.97))])


def shade():
    return m.Node("Shade", m.full(), [m.cr(), m.image(m.col(0, 0, 0, 0.5))])


# ---------------------------------------------------------------- the home screen's entry
def home_play_button(main_buttons):
    # On the navigator's home screen (a prefab made at run time, which cannot name the scene's
    # view model): the button's context finds the view model among the registered services.
    b = m.button("Play", "viewmenu_play", (0, 160), (260, 56), None, "Call")
    b.comps[2] = m.script("QuellinEngine.UI.Button", {"m_TargetGraphic": m.ref(b, "QuellinEngine.UI.Image"),
                                                      "m_OnClick": m.calls(m.ref(b, "Game.MethodBinding"), "Call")})
    b.comps += [m.script("Game.BindingContext", {"Mode": 4, "Namespace": "Game", "FullName": MAIN}),
                m.script("Game.MethodBinding", {"methodName": "ShowPlay"})]
    main_buttons.add(b)


def view_button(name, term, pos, size, cls, method, fsize=16):
    # A button that calls `method` of the registered view model of class `cls`, wherever it lies.
    b = m.button(name, term, pos, size, None, "Call", fsize=fsize)
    b.comps[2] = m.script("QuellinEngine.UI.Button", {"m_TargetGraphic": m.ref(b, "QuellinEngine.UI.Image"),
                                                      "m_OnClick": m.calls(m.ref(b, "Game.MethodBinding"), "Call")})
    b.comps += [m.script("Game.BindingContext", {"Mode": 4, "Namespace": "Game", "FullName": cls}),
                m.script("Game.MethodBinding", {"methodName": method})]
    return b


# ---------------------------------------------------------------- the main menu's pages
FACTION_TERMS = ["menu_faction_1", "menu_faction_2", "menu_faction_3", "menu_faction_4"]
DIFFICULTY_TERMS = ["menu_easy", "menu_normal", "menu_hard"]


def page(name, prop, title_term):
    # Shown by an active binding of the (always active) page holder: a binding on the inactive page
    # itself would never start.
    p = m.Node(name, m.full(), active=False)
    p.prop = prop
    p.add(m.panel_bg(), m.label("Title", title_term, (0, 210), (700, 60), 34))
    return p


def options_view():
    # Page 5: the options' view model in a context of its own, its controls bound to its properties
    # (the drop-downs by index, the volume from 0 to 1); Save keeps them for the next start, the
    # language is kept by the localization service as soon as it is chosen.
    n = m.Node("Options", m.full())
    options = m.ref(n, OPTIONS)
    rows = (("Quality", "options_quality", m.QUALITY_NAMES, "QualityLevel"),
            ("InterfaceSize", "options_interface_size", m.INTERFACE_SIZE_NAMES, "InterfaceSize"))
    for i, (name, term, texts, prop) in enumerate(rows):
        y = 120 - 60 * i
        d = m.dropdown(name + "Dropdown", (140, y), texts, None, None)
        d.comps.append(bound("Game.DropdownBinding", prop, m.ref(d, "QuellinEngine.UI.Dropdown")))
        n.add(m.label(name + "Caption", term, (-170, y), (300, 36), 20, align=5), d)
    vy = 120 - 60 * len(rows)
    slider = m.Node("MusicVolume", m.rect((140, vy), (260, 24)), [m.cr(), m.image(m.col(0.2, 0.3, 0.45))])
    fill_area = m.Node("FillArea", m.full())
    fill = m.Node("Fill", m.rect((0, 0), (0, 0), (0, 0), (1, 1)), [m.cr(), m.image(m.col(0.95, 0.75, 0.25), False)])
    fill_area.add(fill)
    handle_area = m.Node("HandleArea", m.full())
    handle = m.Node("Handle", m.rect((0, 0), (20, 30), (1, 0.5), (1, 0.5)), [m.cr(), m.image(m.WHITE)])
    handle_area.add(handle)
    slider.add(fill_area, handle_area)
    slider.comps += [m.script("QuellinEngine.UI.Slider", {
        "m_TargetGraphic": m.ref(handle, "QuellinEngine.UI.Image"), "m_FillRect": m.ref(fill, "RectTransform"),
        "m_HandleRect": m.ref(handle, "RectTransform"), "m_MinValue": 0, "m_MaxValue": 1, "m_Value": 1}),
        bound("Game.SliderBinding", "MusicVolume", m.ref(slider, "QuellinEngine.UI.Slider"))]
    n.add(m.label("VolumeCaption", "options_music_volume", (-170, vy), (300, 36), 20, align=5), slider)
    # The language, below the volume: bound by index to the view model's place among the
    # localization service's languages, which the drop-down lists in that order.
    ly = vy - 60
    language = m.dropdown("LanguageDropdown", (140, ly), m.LANGUAGE_NAMES, None, None)
    language.comps.append(bound("Game.DropdownBinding", "LanguageIndex", m.ref(language, "QuellinEngine.UI.Dropdown")))
    n.add(m.label("LanguageCaption", "options_language", (-170, ly), (300, 36), 20, align=5), language,
          m.button("Save", "viewmenu_save_options", (330, -220), (200, 50), options, "SaveOptions"))
    n.comps = [m.script(OPTIONS, {}), m.script("Game.BindingContext", {"Mode": 1, "InstanceSource": options})]
    return n


def main_menu(in_scene):
    root = m.Node("MnMainMenu", {})
    view = m.ref(root, MAIN)
    pages = m.Node("Pages", m.full())
    play = page("PlayPage", "isPlayPage", "viewmenu_play_title")
    play.add(m.button("QuickBattle", "viewmenu_quick_battle", (0, 90), (320, 56), view, "ShowQuickBattle"),
             m.button("CustomBattle", "viewmenu_custom_battle", (0, 20), (320, 56), view, "ShowCustomBattle"),
             m.button("Subscribe", "viewmenu_subscribe", (0, -50), (320, 56), view, "OpenSubView1"),
             m.label("Hint", "viewmenu_play_hint", (0, -130), (700, 40), 18),
             m.button("TwoPlayers", "viewmenu_two_players", (330, 90), (240, 56), view, "ShowHotSeat"),
             m.button("Options", "viewmenu_options", (330, 20), (240, 56), view, "ShowPage5"),
             m.button("Campaign", "viewmenu_campaign", (-330, 90), (240, 56), view, "ShowCampaign"),
             m.button("Continue", "viewmenu_continue", (-330, 20), (240, 56), view, "Continue"),
             m.button("Back", "menu_back", (-330, -220), (200, 50), view, "Back"))

    quick = page("QuickBattlePage", "isQuickBattlePage", "viewmenu_quick_battle")
    quick.add(m.button("Level", "viewmenu_choose_level", (0, 140), (320, 50), view, "OpenLevelSelector"))
    quick.add(m.label("DifficultyCaption", "menu_difficulty", (-330, 60), (200, 40), 20, align=5))
    for i, term in enumerate(DIFFICULTY_TERMS):
        quick.add(m.button("Difficulty%d" % i, term, (-120 + 190 * i, 60), (170, 50), view, "ChooseDifficulty", 3, i,
                           c=m.BUTTON_DIM))
    quick.add(text_node("Difficulty", (400, 60), (80, 40), "difficulty", fsize=22))
    quick.add(m.label("FactionCaption", "menu_faction", (-330, -20), (200, 40), 20, align=5))
    for i, term in enumerate(FACTION_TERMS):
        quick.add(m.button("Faction%d" % (i + 1), term, (-155 + 150 * i, -20), (140, 50), view, "ChooseFaction", 3,
                           i + 1, c=m.BUTTON_DIM, fsize=16))
    quick.add(text_node("Faction", (400, -20), (80, 40), "faction", fsize=22))
    quick.add(m.button("Back", "menu_back", (-330, -220), (200, 50), view, "Back"),
              m.button("Play", "viewmenu_start", (330, -220), (200, 50), view, "Play"))

    custom = page("CustomBattlePage", "isCustomBattlePage", "viewmenu_custom_battle")
    custom.add(m.label("Hint", "viewmenu_custom_hint", (0, 60), (760, 80), 20),
               m.label("BudgetCaption", "viewmenu_budget", (-60, -20), (240, 40), 20, align=5),
               text_node("Budget", (120, -20), (100, 40), "fleetBudget", fsize=22, align=3),
               m.button("Back", "menu_back", (-330, -220), (200, 50), view, "Back"),
               m.button("Play", "viewmenu_start", (330, -220), (200, 50), view, "Play"))
    hot_seat = page("HotSeatPage", "isHotSeatPage", "viewmenu_two_players")
    hot_seat.add(m.label("Hint", "viewmenu_two_players_hint", (0, 60), (760, 80), 20),
                 m.label("BudgetCaption", "viewmenu_budget", (-60, -20), (240, 40), 20, align=5),
                 text_node("Budget", (120, -20), (100, 40), "fleetBudget", fsize=22, align=3),
                 m.button("Back", "menu_back", (-330, -220), (200, 50), view, "Back"),
                 m.button("Play", "viewmenu_start", (330, -220), (200, 50), view, "Play"))

    campaign = page("CampaignPage", "isCampaignPage", "viewmenu_campaign")
    campaign.add(m.label("MapCaption", "menu_campaign_map", (-330, 140), (200, 40), 20, align=5))
    for i in range(4):
        campaign.add(m.button("Map%d" % i, "menu_campaign_map_%d" % i, (-140 + 160 * i, 140), (150, 50), view,
                              "ChooseCampaignMap", 3, i, c=m.BUTTON_DIM, fsize=16))
    campaign.add(text_node("Map", (420, 140), (40, 40), "campaignMap", fsize=22))
    campaign.add(m.label("DifficultyCaption", "menu_difficulty", (-330, 60), (200, 40), 20, align=5))
    for i, term in enumerate(DIFFICULTY_TERMS):
        campaign.add(m.button("Difficulty%d" % i, term, (-120 + 190 * i, 60), (170, 50), view, "ChooseDifficulty", 3,
                              i, c=m.BUTTON_DIM))
    campaign.add(text_node("Difficulty", (400, 60), (80, 40), "difficulty", fsize=22))
    campaign.add(m.label("FactionCaption", "menu_faction", (-330, -20), (200, 40), 20, align=5))
    for i, term in enumerate(FACTION_TERMS):
        campaign.add(m.button("Faction%d" % (i + 1), term, (-155 + 150 * i, -20), (140, 50), view, "ChooseFaction",
                              3, i + 1, c=m.BUTTON_DIM, fsize=16))
    campaign.add(text_node("Faction", (400, -20), (80, 40), "faction", fsize=22),
                 m.label("Hint", "viewmenu_campaign_hint", (0, -110), (760, 40), 18),
                 m.button("Back", "menu_back", (-330, -220), (200, 50), view, "Back"),
                 m.button("Play", "viewmenu_start", (330, -220), (200, 50), view, "Play"))

    options = page("OptionsPage", "isPage5", "viewmenu_options")
    options.add(options_view(), m.button("Back", "menu_back", (-330, -220), (200, 50), view, "Back"))

    all_pages = (play, quick, custom, campaign, hot_seat, options)
    pages.add(*all_pages)
    pages.comps = [bound("Game.ActiveBinding", p.prop, m.ref(p)) for p in all_pages]
    holder = m.Node("View", m.full())
    holder.add(pages)
    holder.comps = [bound("Game.ActiveBinding", "IsReady", m.ref(pages))]

    busy = m.Node("Busy", m.full(), [m.cr(), m.image(m.col(0, 0, 0, 0.45))], active=False)
    busy.add(text_node("Status", (0, 0), (600, 50), "StatusText", fsize=24))
    root.add(holder, busy)
    root.comps = m.canvas_comps(20) + [
        m.script(MAIN, dict({"campaignScenePrefix": "Campaign", "continueSceneName": "Campaign"},
                            **({"sceneLoader": SCENE_LOADER, "subView1": view_ref("SubscribeView", SUBSCRIBE),
                                "levelSelector": view_ref("LevelMenu", LEVELS)} if in_scene else {}))),
        m.script("Game.BindingContext", {"Mode": 1, "InstanceSource": view}),
        m.script("Game.ActiveBinding", {"propertyName": "IsBusy", "Target": m.ref(busy)}),
        # Sized by the interface-size option like the navigator's canvas under it; the options
        # page's view model applies a new size to the adjuster on its root.
        m.height_setter(root)]
    return root


# ---------------------------------------------------------------- the level menu
def offered_levels():
    # The battle maps (mode 2 of the maps table) in table order, as the level menu offers them.
    rows = list(csv.DictReader(open(os.path.join(m.ROOT, "Content/tables/maps.csv"))))
    return rows, [r for r in rows if r["Mode"] == "2"]


def level_titles():
    titles = {}
    for row in csv.reader(open(os.path.join(m.ROOT, "Content/loc/English/menus.csv"))):
        if len(row) >= 2 and row[0].startswith("versus_"):
            titles[row[0][len("versus_"):]] = row[1]
    return titles


def level_menu(in_scene):
    root, window, view = view_root("LevelMenu", 22, LEVELS, {})
    b = box((600, 470))
    _, offered = offered_levels()
    titles = level_titles()
    b.add(m.label("Title", "menu_choose_level", (0, 200), (560, 50), 30))
    for i, row in enumerate(offered):
        b.add(m.button("Level%d" % i, None, (-120, 140 - 50 * i), (300, 44), view, "SelectLevelAt", 3, i,
                       fsize=18, fixed=False))
        b.children[-1].children[0].comps[1] = m.text_comp(titles.get(row["Label"], row["Scene"]), 18, m.WHITE, 4)
    chosen = m.Node("Chosen", m.rect((160, 60), (240, 120)),
                    [m.script("Game.BindingContext", {"Mode": 3, "ParentPropertyName": "SelectedLevel"})])
    chosen.add(m.label("Caption", "viewmenu_level_chosen", (0, 30), (240, 30), 16),
               text_node("Name", (0, -10), (240, 40), "Title", fsize=22))
    b.add(chosen,
          m.button("Cancel", "menu_cancel", (-150, -195), (200, 50), view, "ClearAndClose"),
          m.button("Choose", "viewmenu_choose", (150, -195), (200, 50), view, "CloseView"))
    window.add(shade(), b)
    return root


def level_descriptions():
    # One description per map of the table (its number its place there; the battle maps offered),
    # and the menu level the level service returns to.
    rows, _ = offered_levels()
    titles = level_titles()
    holder = m.Node("Levels", None, [m.script("Game.LevelService", {})])
    holder.add(m.Node("Menu", None, [m.script("Game.LevelInfoBase", {"levelName": "menu", "sceneName": "Menu",
                                                                      "levelNumber": 0, "isMenuLevel": True,
                                                                      "flag": True, "title": "Menu"})]))
    for i, row in enumerate(rows):
        holder.add(m.Node(row["Scene"], None, [m.script("Game.LevelInfoBase", {
            "levelName": row["Label"], "sceneName": row["Scene"], "levelNumber": i + 1,
            "flag": row["Mode"] == "2", "title": titles.get(row["Label"], row["Scene"]),
            "levelType": int(row["Mode"])})]))
    return holder


# ---------------------------------------------------------------- the fleet menu
def fleet_menu(in_scene):
    root, window, view = view_root("FleetMenu", 25, FLEET, {"EditorPrefab": "@prefab:menus/ViewFleetEditor"})
    # Over the editor's own panel (order 15), under its back button: the view's leave and done.
    window.add(m.button("Leave", "viewmenu_leave", (-400, 60), (140, 40), view, "LeaveCommand", fsize=16),
               m.button("Done", "viewmenu_done", (-400, 10), (140, 40), view, "DoneCommand", fsize=16))
    return root


def fleet_editor():
    # The editor the fleet menu makes for each showing: a fleet menu controller over the fleet
    # builder prefab of the fleet screens.
    m.PREFIX["v"] = "@prefab:menus/ViewFleetEditor:"
    n = m.Node("ViewFleetEditor", None)
    r = m.Node("Root", None, active=False)
    n.add(r)
    n.comps = [m.script("Game.FleetMenuController", {"screenCode": 8, "root": m.ref(r),
                                                     "builderPrefab": "@prefab:menus/FleetBuilder"})]
    m.write("Content/prefabs/menus/ViewFleetEditor.json", [n])


# ---------------------------------------------------------------- the subscribe view
def input_field(name, pos, prop, placeholder_term, keyboard, password=False):
    n = m.Node(name, m.rect(pos, (360, 40)))
    label = m.Node("Text", m.rect((0, 0), (-16, 0), (0, 0), (1, 1)), [m.cr(), m.text_comp("", 20, m.WHITE, 3)])
    hint = m.Node("Placeholder", m.rect((0, 0), (-16, 0), (0, 0), (1, 1)),
                  [m.cr(), m.text_comp("", 18, m.col(0.7, 0.75, 0.85), 3),
                   m.script("Game.MenuLabel", {"term": placeholder_term})])
    n.add(hint, label)
    n.comps = [m.cr(), m.image(m.col(0.16, 0.24, 0.36)),
               m.script("QuellinEngine.UI.InputField", {"m_TargetGraphic": m.ref(n, "QuellinEngine.UI.Image"),
                                                        "m_Label": m.ref(label, TEXT),
                                                        "m_Placeholder": m.ref(hint, TEXT),
                                                        "m_Text": "", "m_CharacterLimit": 80,
                                                        "m_KeyboardType": keyboard,
                                                        **({"m_ContentKind": 7, "m_InputType": 2} if password else {})}),
               bound("Game.InputFieldBinding", prop)]
    return n


def subscribe_view(in_scene):
    root, window, view = view_root("SubscribeView", 26, SUBSCRIBE, {})
    b = box((620, 420))
    b.add(m.label("Title", "viewmenu_subscribe_title", (0, 170), (580, 50), 30),
          m.label("Text", "viewmenu_subscribe_text", (0, 120), (580, 40), 16))
    # The address on the e-mail keyboard (7), which capitalizes nothing. Each field's hint says
    # what goes in it beyond its caption.
    for i, (name, term, keyboard) in enumerate((("FirstName", "viewmenu_first_name", 0),
                                                ("LastName", "viewmenu_last_name", 0),
                                                ("Email", "viewmenu_email", 7))):
        b.add(m.label(name + "Caption", term, (-200, 60 - 60 * i), (180, 40), 18, align=5),
              input_field(name, (90, 60 - 60 * i), name, term + "_hint", keyboard))
    sending = text_node("Status", (0, -120), (580, 36), "StatusText", fsize=18, c=m.col(1, 0.85, 0.4))
    b.comps.append(m.script("Game.ActiveBinding", {"propertyName": "IsBusy", "Target": m.ref(sending)}))
    submit = m.button("Submit", "viewmenu_submit", (150, -170), (200, 50), view, "Submit")
    b.add(sending, m.button("Close", "menu_back", (-150, -170), (200, 50), view, "Close"), submit)
    window.add(shade(), b)
    return root


# ---------------------------------------------------------------- the save-slot menu
def save_slot_menu(in_scene):
    # The slots of a new or continued campaign: an entry per slot of the slot service, bound to
    # the menu's Slots; a tap chooses the slot, Cancel closes without a choice.
    root, window, view = view_root("SaveSlotMenu", 24, SLOTS, {})
    b = box((680, 470))
    start = m.label("StartTitle", "menu_slots_start", (0, 200), (640, 50), 28)
    load = m.label("LoadTitle", "menu_slots_load", (0, 200), (640, 50), 28)
    listing = m.Node("Slots", m.rect((0, 10), (640, 320)))
    listing.comps = [m.script("QuellinEngine.UI.VerticalLayoutGroup", {"m_Spacing": 6, "m_ChildAlignment": 1,
                                                                       "m_ChildControlWidth": True,
                                                                       "m_ChildControlHeight": False,
                                                                       "m_ChildForceExpandWidth": True,
                                                                       "m_ChildForceExpandHeight": False}),
                     m.script("Game.ListBinding", {"propertyName": "Slots",
                                                   "EntryPrefab": "@prefab:menus/ViewSaveSlotEntry"})]
    b.add(start, load, listing, m.button("Cancel", "menu_cancel", (0, -195), (200, 50), view, "Close"))
    b.comps.append(m.script("Game.ActiveBinding", {"propertyName": "IsLoadMode", "Target": m.ref(load)}))
    b.comps.append(m.script("Game.ActiveBinding", {"propertyName": "IsLoadMode", "Target": m.ref(start),
                                                   "Invert": True}))
    window.add(shade(), b)
    return root


# ---------------------------------------------------------------- the host, account and leaderboard menus
def list_area(name, pos, size, prop, entry):
    # A column of rows, one per element of the view's list property `prop`.
    n = m.Node(name, m.rect(pos, size), [m.cr(), m.image(m.col(0.04, 0.08, 0.14, 0.8), False)])
    col = m.Node("Rows", m.rect((0, 0), (-12, -12), (0, 0), (1, 1)))
    col.comps = [m.script("QuellinEngine.UI.VerticalLayoutGroup", {"m_Spacing": 4, "m_ChildForceExpandHeight": False,
                          "m_ChildForceExpandWidth": True, "m_ChildAlignment": 1}),
                 m.script("Game.ListBinding", {"propertyName": prop, "EntryPrefab": "@prefab:menus/" + entry,
                          "Container": m.ref(col, "RectTransform")})]
    n.add(col)
    return n


def row_prefab(name, width, fields, action=None, hide_action_when=None):
    # A list row: one bound text per (member, x, width) of its element, and an optional button
    # (term, view model class, command) handing the row's element to that view model; the button
    # is hidden while the element's bool member `hide_action_when` is true.
    m.PREFIX["v"] = "@prefab:menus/%s:" % name
    e = m.Node(name, m.rect((0, 0), (width, 30)))
    for member, x, w in fields:
        e.add(m.Node(member, m.rect((x, 0), (w, 28), (0, 0.5), (0, 0.5), (0, 0.5)),
                     [m.cr(), m.text_comp("", 16, m.WHITE, 3), bound("Game.TextBinding", member)]))
    if action:
        term, cls, command = action
        b = m.button("Action", term, (-44, 0), (80, 26), None, "Call", fsize=14)
        b.r = m.rect((-44, 0), (80, 26), (1, 0.5), (1, 0.5))
        b.comps[2] = m.script("QuellinEngine.UI.Button", {"m_TargetGraphic": m.ref(b, "QuellinEngine.UI.Image"),
                                                          "m_OnClick": m.calls(m.ref(b, "Game.ElementArgument"), "Call")})
        b.comps += [m.script("Game.BindingContext", {"Mode": 4, "Namespace": "Game", "FullName": cls}),
                    m.script("Game.MethodBinding", {"methodName": command}),
                    m.script("Game.ElementArgument", {})]
        e.add(b)
    e.comps = [m.cr(), m.image(m.col(0.1, 0.2, 0.32, 0.9), False),
               m.script("QuellinEngine.UI.LayoutElement", {"m_MinWidth": -1, "m_PreferredWidth": -1,
                        "m_FlexibleWidth": -1, "m_MinHeight": 30, "m_PreferredHeight": 30, "m_FlexibleHeight": -1}),
               m.script("Game.BindingContext", {})]
    if action and hide_action_when:
        # On the row, so that it reads the row's element (the button's own context is the view model).
        e.comps.append(bound("Game.ActiveBinding", hide_action_when, m.ref(b), True))
    m.write("Content/prefabs/menus/%s.json" % name, [e])


def host_menu(in_scene):
    # Two players a room: the slider's range is 2 to 2, as the lobby's rooms are made.
    root, window, view = view_root("HostMenu", 27, HOST, {"MaxPlayersOption": 1})
    b = box((900, 500))
    b.add(text_node("Title", (0, 220), (700, 44), "TitleText", fsize=30),
          text_node("RoomName", (-220, 180), (400, 30), "RoomName", fsize=18),
          text_node("PlayersText", (220, 180), (300, 30), "PlayersText", fsize=18))
    # Out of a room: the open rooms and the ways in.
    lobby = m.Node("Lobby", m.full())
    lobby.add(list_area("Rooms", (0, 20), (820, 260), "Rooms", "ViewRoomRow"),
              m.button("Refresh", "viewmenu_host_refresh", (-300, -180), (180, 44), view, "ListRoomsCommand", fsize=16),
              m.button("Create", "viewmenu_host_create", (-100, -180), (180, 44), view, "CreateRoomCommand", fsize=16),
              m.button("QuickJoin", "viewmenu_host_quick_join", (100, -180), (180, 44), view, "QuickJoinCommand",
                       fsize=16),
              m.button("Leaderboard", "viewmenu_host_leaderboard", (300, -180), (180, 44), view,
                       "ShowLeaderboardsCommand", fsize=16),
              view_button("Account", "viewmenu_host_account", (300, -224), (180, 40), AUTH, "Open", fsize=15))
    # In a room: the players, the chat and the owner's choices.
    room = m.Node("Room", m.full(), active=False)
    typing = text_node("Typing", (200, -110), (400, 24), term="viewmenu_host_typing", fsize=14,
                       c=m.col(0.8, 0.85, 0.95))
    # The owner's choices, which every device of the room shows: the level (its title through the
    # chosen level's own context) and the budget; the arrows are the owner's alone.
    level = m.Node("Level", m.rect((-175, -20), (150, 30)),
                   [m.script("Game.BindingContext", {"Mode": 3, "ParentPropertyName": "SelectedLevel"})])
    level.add(text_node("Name", (0, 0), (150, 30), "Title", fsize=16))
    arrows = m.Node("OwnerChoices", m.full())
    for name, x, y, command, step in (("LevelBack", -280, -20, "StepLevelCommand", -1),
                                      ("LevelOn", -70, -20, "StepLevelCommand", 1),
                                      ("BudgetDown", -280, -60, "StepBudgetCommand", -100),
                                      ("BudgetUp", -70, -60, "StepBudgetCommand", 100)):
        arrows.add(m.button(name, None, (x, y), (40, 34), view, command, 3, step, fsize=18, fixed=False))
        arrows.children[-1].children[0].comps[1] = m.text_comp("+" if step > 0 else "-", 18, m.WHITE, 4)
    room.add(m.label("LevelCaption", "viewmenu_host_level", (-375, -20), (110, 30), 16, align=5), level,
             m.label("BudgetCaption", "viewmenu_host_budget", (-375, -60), (110, 30), 16, align=5),
             text_node("Budget", (-175, -60), (150, 30), "Budget", fsize=16), arrows)
    room.add(list_area("Players", (-250, 80), (360, 140), "Players", "ViewPlayerRow"),
             list_area("Chat", (200, 60), (460, 180), "ChatLines", "ViewChatRow"),
             input_field("ChatInput", (130, -70), "ChatInput", "viewmenu_host_chat_hint", 0),
             m.button("Send", "viewmenu_host_send", (380, -70), (100, 40), view, "SendChatCommand", fsize=16),
             typing,
             m.label("TurnCaption", "viewmenu_host_turn_time", (-340, -100), (160, 30), 16, align=5),
             input_field("TurnTime", (-130, -100), "TurnTimeText", "viewmenu_host_turn_time_hint", 4),
             m.button("Start", "viewmenu_host_start", (300, -180), (180, 44), view, "StartMatchCommand", fsize=16),
             m.button("Leave", "viewmenu_host_leave", (100, -180), (180, 44), view, "LeaveRoomCommand", fsize=16))
    # The chat field ends short of Send at its right, the turn-time field is narrow beside its
    # caption: both by name, so that a control added to the room cannot shift them.
    parts = {c.name: c for c in room.children}
    parts["ChatInput"].r = m.rect((130, -70), (260, 40))
    parts["TurnTime"].r = m.rect((-130, -100), (120, 40))
    busy = text_node("Status", (0, -140), (600, 30), "StatusText", fsize=16, c=m.col(1, 0.85, 0.4))
    # The box switches its parts: lobby or room, the typing line and the busy status.
    b.comps += [bound("Game.ActiveBinding", "IsRoomOwner", m.ref(arrows)),
                bound("Game.ActiveBinding", "IsInRoom", m.ref(lobby), True),
                bound("Game.ActiveBinding", "IsInRoom", m.ref(room)),
                bound("Game.ActiveBinding", "IsOtherTyping", m.ref(typing)),
                bound("Game.ActiveBinding", "IsBusy", m.ref(busy))]
    b.add(lobby, room, busy, m.button("Close", "menu_back", (-300, -224), (180, 44), view, "CloseRoomCommand", fsize=16))
    dim = shade()
    window.add(dim, b)
    # While the fleet menu is shown (IsLoading) the room steps aside: the fleet menu's canvas lies
    # below this one, so the room would cover it and take its touches.
    root.comps += [bound("Game.ActiveBinding", "IsLoading", m.ref(dim), True),
                   bound("Game.ActiveBinding", "IsLoading", m.ref(b), True)]
    return root


def authenticate_view(in_scene):
    root, window, view = view_root("AuthenticateView", 28, AUTH, {})
    b = box((620, 480))
    b.add(m.label("Title", "viewmenu_auth_title", (0, 200), (580, 50), 30))
    for i, (name, term, keyboard) in enumerate((("UserName", "viewmenu_auth_name", 0),
                                                ("Password", "viewmenu_auth_password", 0),
                                                ("Email", "viewmenu_email", 7))):
        # Each field's hint says what goes in it beyond its caption.
        field = input_field(name, (90, 130 - 56 * i), name, term + "_hint", keyboard, password=name == "Password")
        b.add(m.label(name + "Caption", term, (-200, 130 - 56 * i), (180, 40), 18, align=5), field)
    for i, (name, prop, term) in enumerate((("RememberMe", "RememberMe", "viewmenu_auth_remember"),
                                            ("Subscribe", "SubscribeAfterRegister", "viewmenu_auth_subscribe"))):
        t = m.Node(name, m.rect((-150 + 300 * i, -40), (260, 34)))
        check = m.Node("Check", m.rect((-110, 0), (24, 24)), [m.cr(), m.image(m.col(1, 0.85, 0.3))])
        t.add(check, m.label("Label", term, (20, 0), (210, 30), 16, align=3))
        t.comps = [m.cr(), m.image(m.col(0.16, 0.24, 0.36)),
                   m.script("QuellinEngine.UI.Toggle", {"m_TargetGraphic": m.ref(t, "QuellinEngine.UI.Image"),
                                                       "m_CheckGraphic": m.ref(check, "QuellinEngine.UI.Image"),
                                                       "m_IsOn": True}),
                   bound("Game.ToggleBinding", prop)]
        b.add(t)
    # Where no keyring keeps the account, the form says so in a line of its own (empty otherwise).
    # Between the toggles (down to -57) and the buttons (from -127): the note, then the status.
    b.add(text_node("StoreNote", (0, -69), (580, 18), "StoreNote", fsize=13, c=m.col(0.8, 0.85, 0.95)))
    busy = text_node("Status", (0, -98), (580, 30), "StatusText", fsize=16, c=m.col(1, 0.85, 0.4))
    b.comps.append(bound("Game.ActiveBinding", "IsBusy", m.ref(busy)))
    b.add(busy,
          m.button("Login", "viewmenu_auth_login", (-210, -150), (190, 46), view, "LoginCommand", fsize=16),
          m.button("Register", "viewmenu_auth_register", (0, -150), (190, 46), view, "RegisterCommand", fsize=16),
          m.button("Reset", "viewmenu_auth_reset", (210, -150), (190, 46), view, "ResetPasswordCommand", fsize=15),
          m.button("Close", "menu_back", (-210, -205), (190, 46), view, "Close", fsize=16),
          m.button("Refresh", "viewmenu_auth_refresh", (0, -205), (190, 46), view, "RefreshAccountCommand", fsize=16),
          m.button("Logout", "viewmenu_auth_logout", (210, -205), (190, 46), view, "LogoutCommand", fsize=16))
    window.add(shade(), b)
    return root


def leaderboard_menu(in_scene):
    root, window, view = view_root("LeaderboardMenu", 29, BOARD, {"PageSize": 10})
    b = box((620, 480))
    end = text_node("End", (0, -166), (560, 28), term="viewmenu_leaderboard_end", fsize=16, c=m.col(0.8, 0.85, 0.95))
    b.comps.append(bound("Game.ActiveBinding", "IsEndReached", m.ref(end)))
    b.add(m.label("Title", "viewmenu_leaderboard_title", (0, 200), (580, 50), 30),
          list_area("Entries", (0, 10), (560, 320), "Entries", "ViewLeaderboardRow"), end,
          m.button("Close", "menu_back", (-200, -205), (180, 46), view, "Close", fsize=16),
          m.button("Reload", "viewmenu_leaderboard_reload", (0, -205), (180, 46), view, "ReloadCommand", fsize=16),
          m.button("More", "viewmenu_leaderboard_more", (200, -205), (180, 46), view, "LoadMoreCommand", fsize=16))
    window.add(shade(), b)
    return root


def list_rows():
    row_prefab("ViewRoomRow", 800, [("hostText", 10, 240), ("titleText", 260, 300), ("occupancyText", 570, 130)],
               ("viewmenu_host_join", HOST, "JoinRoomCommand"))
    row_prefab("ViewPlayerRow", 340, [("DisplayName", 10, 240)], ("room_kick", HOST, "KickCommand"),
               hide_action_when="IsLocal")
    row_prefab("ViewChatRow", 440, [("Sender", 10, 110), ("Text", 126, 300)])
    row_prefab("ViewLeaderboardRow", 540, [("Rank", 10, 60), ("Name", 80, 320), ("Score", 410, 120)])


# ---------------------------------------------------------------- prefabs and the scene
VIEWS = (("MnMainMenu", main_menu), ("LevelMenu", level_menu), ("FleetMenu", fleet_menu),
         ("SubscribeView", subscribe_view), ("HostMenu", host_menu), ("AuthenticateView", authenticate_view),
         ("LeaderboardMenu", leaderboard_menu), ("SaveSlotMenu", save_slot_menu))


def prefabs():
    # The views as prefabs of their own; the scene's copies add the references to scene objects.
    for name, make in VIEWS:
        m.PREFIX["v"] = "@prefab:menus/View%s:" % name
        m.write("Content/prefabs/menus/View%s.json" % name, [make(False)])
    fleet_editor()
    m.saved_game_entry("ViewSaveSlotEntry", bound=True)
    list_rows()


def scene_nodes():
    # The views' objects under MenuContent, after the set-up flow and the start screen.
    m.PREFIX["v"] = "@scene:"
    views = m.Node("ViewMenus", None)
    steps = m.Node("StartupSteps", None, [m.script("Game.ProfileLoadStep", {}),
                                          m.script("Game.AchievementDefinitionsStep", {})])
    # The word filters: the menus' censor (which the host menu's chat is cleaned by) and the chat's
    # filter (which the match manager's chat lines are masked by); each loads its list from the
    # resources when it wakes.
    filters = m.Node("WordFilters", None, [m.script("Game.CensorService", {}), m.script("Game.ChatWordFilter", {})])
    views.add(level_descriptions(), steps, filters, *[make(True) for _, make in VIEWS])
    return [views]
