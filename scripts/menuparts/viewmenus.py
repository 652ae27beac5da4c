# The view-model menus of the menu scene, for scripts/make-menu-interface: the main menu's view
# model (MnMainMenu) with its own canvas (the play page, the quick-battle and custom-battle pages
# and the busy overlay), the level menu, the fleet menu with its editor prefab, the subscribe view,
# the level descriptions with their service and the start-up steps; the home screen's entry button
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
    # (the drop-downs by index, the volume from 0 to 1); Save keeps them for the next start.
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
    n.add(m.label("VolumeCaption", "options_music_volume", (-170, vy), (300, 36), 20, align=5), slider,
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
        m.script("Game.ActiveBinding", {"propertyName": "IsBusy", "Target": m.ref(busy)})]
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
def input_field(name, pos, prop, placeholder_term, keyboard):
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
                                                        "m_KeyboardType": keyboard}),
               bound("Game.InputFieldBinding", prop)]
    return n


def subscribe_view(in_scene):
    root, window, view = view_root("SubscribeView", 26, SUBSCRIBE, {})
    b = box((620, 420))
    b.add(m.label("Title", "viewmenu_subscribe_title", (0, 170), (580, 50), 30),
          m.label("Text", "viewmenu_subscribe_text", (0, 120), (580, 40), 16))
    # The address on the e-mail keyboard (7), which capitalizes nothing.
    for i, (name, term, keyboard) in enumerate((("FirstName", "viewmenu_first_name", 0),
                                                ("LastName", "viewmenu_last_name", 0),
                                                ("Email", "viewmenu_email", 7))):
        b.add(m.label(name + "Caption", term, (-200, 60 - 60 * i), (180, 40), 18, align=5),
              input_field(name, (90, 60 - 60 * i), name, term, keyboard))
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


# ---------------------------------------------------------------- prefabs and the scene
VIEWS = (("MnMainMenu", main_menu), ("LevelMenu", level_menu), ("FleetMenu", fleet_menu),
         ("SubscribeView", subscribe_view), ("SaveSlotMenu", save_slot_menu))


def prefabs():
    # The views as prefabs of their own; the scene's copies add the references to scene objects.
    for name, make in VIEWS:
        m.PREFIX["v"] = "@prefab:menus/View%s:" % name
        m.write("Content/prefabs/menus/View%s.json" % name, [make(False)])
    fleet_editor()
    m.saved_game_entry("ViewSaveSlotEntry", bound=True)


def scene_nodes():
    # The views' objects under MenuContent, after the set-up flow and the start screen.
    m.PREFIX["v"] = "@scene:"
    views = m.Node("ViewMenus", None)
    steps = m.Node("StartupSteps", None, [m.script("Game.ProfileLoadStep", {}),
                                          m.script("Game.AchievementDefinitionsStep", {})])
    views.add(level_descriptions(), steps, *[make(True) for _, make in VIEWS])
    return [views]
