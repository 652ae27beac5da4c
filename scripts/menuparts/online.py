# The online screens of the menu interface: the online menu (screen 10) with its friend rows, the
# account views (screen 9), the online room (screen 11) with its player rows, the achievements
# screen (screen 14) with its items, the home screen's
# buttons that open them, the chat panel with its menu and battle layouts (kept with the interface
# across scenes) and the achievement icons the items and friend rows load from the resources
# (Content/resources/Achievements/: a numbered icon per achievement, the rank insignia among them,
# the named icons of category 6, the locked and the fallback icon). Called by
# scripts/make-menu-interface, whose helpers it uses.
import csv, json, os, sys

M = None  # the writer script's module: Node, rect, button, label, ...

def use(main):
    global M
    M = main

T = "QuellinEngine.UI.Text"
IMG = "QuellinEngine.UI.Image"
FIELD = "QuellinEngine.UI.InputField"
DARK = (0.04, 0.08, 0.14, 0.8)

# ---------------------------------------------------------------- small pieces
def call(target, method, mode, args):
    return {"m_PersistentCalls": {"m_Calls": [{"m_Target": target, "m_MethodName": method, "m_Mode": mode,
            "m_Arguments": args, "m_CallState": 2}]}}

def calls_list(entries):
    return {"m_PersistentCalls": {"m_Calls": [{"m_Target": t, "m_MethodName": m, "m_Mode": mode,
            "m_Arguments": args, "m_CallState": 2} for t, m, mode, args in entries]}}

def bool_call(target, method, value):
    return call(target, method, 6, {"m_BoolArgument": value})

def field_call(target, method, field_node):
    return call(target, method, 2, {"m_ObjectArgument": M.ref(field_node, FIELD),
                                    "m_ObjectArgumentAssemblyTypeName": FIELD})

def button_with(name, term, pos, size, on_click, c=None, fsize=18):
    n = M.button(name, term, pos, size, None, "none", c=c or M.BUTTON, fsize=fsize)
    n.comps[2] = M.script("QuellinEngine.UI.Button", {"m_TargetGraphic": M.ref(n, IMG), "m_OnClick": on_click})
    return n

def area(name, pos, size, active=True, c=DARK):
    return M.Node(name, M.rect(pos, size), [M.cr(), M.image(M.col(*c), False)], active=active)

def column(name, inset=8, spacing=6):
    return M.Node(name, M.rect((0, 0), (-2 * inset, -2 * inset), (0, 0), (1, 1)),
                  [M.script("QuellinEngine.UI.VerticalLayoutGroup", {"m_Spacing": spacing, "m_ChildForceExpandHeight": False,
                                                                     "m_ChildForceExpandWidth": True, "m_ChildAlignment": 1})])

def input_field(name, pos, size, placeholder_term, kind=0, on_changed=None, on_end=None, limit=0, fsize=18, extra=None):
    """An input field: its background, a placeholder (a term) and the typed text."""
    n = M.Node(name, M.rect(pos, size))
    ph = M.Node("Placeholder", M.rect((0, 0), (-16, -6), (0, 0), (1, 1)),
                [M.cr(), M.text_comp("", fsize, M.col(0.7, 0.76, 0.85, 0.7), 3),
                 M.script("Game.MenuLabel", {"term": placeholder_term})])
    tx = M.Node("Text", M.rect((0, 0), (-16, -6), (0, 0), (1, 1)), [M.cr(), M.text_comp("", fsize, M.WHITE, 3)])
    n.add(ph, tx)
    fields = {"m_TargetGraphic": M.ref(n, IMG), "m_Label": M.ref(tx, T), "m_Placeholder": M.ref(ph, T),
              "m_ContentKind": kind, "m_CharacterLimit": limit}
    if kind == 7:
        fields["m_InputType"] = 2
    if on_changed:
        fields["m_OnValueChanged"] = on_changed
    if on_end:
        fields["m_OnEditEnd"] = on_end
    fields.update(extra or {})
    n.comps = [M.cr(), M.image(M.col(0.9, 0.93, 0.98, 0.16)), M.script(FIELD, fields)]
    return n

def caption(name, term, pos, size, fsize=18, align=3):
    return M.label(name, term, pos, size, fsize, align)

# ---------------------------------------------------------------- home screen buttons
def home_buttons(home_root, home_panel):
    """The online, account and achievements buttons under the profile."""
    row = M.Node("OnlineButtons", M.rect((220, -212), (360, 34)))
    row.add(M.button("Online", "menu_online", (-120, 0), (112, 34), home_panel, "StartOnline", fsize=16),
            M.button("Account", "menu_account", (0, 0), (112, 34), home_panel, "OpenAccounts", fsize=16),
            M.button("Achievements", "menu_achievements", (120, 0), (112, 34), home_panel, "OpenAchievementList", fsize=14))
    home_root.add(row)
    return row

# ---------------------------------------------------------------- screen 10
def online_menu(navigator, home_panel):
    n = M.Node("Online", M.full())
    root = M.Node("Root", M.full(), active=False)
    n.add(root)
    om = M.ref(n, "Game.OnlineMenu")
    status = M.label("Status", pos=(0, 168), size=(700, 30), fsize=18)
    tabs = [M.button("RecentTab", "menu_online_recent", (-350, 118), (190, 44), om, "ShowRecentTab"),
            M.button("FriendsTab", "menu_online_friends", (-150, 118), (190, 44), om, "ShowFriendsTab"),
            M.button("Random", "menu_online_random", (150, 118), (190, 44), om, "PlayRandom"),
            M.button("AddFriend", "menu_online_add_friend", (350, 118), (190, 44), om, "OpenAddFriend")]

    def list_panel(name, active, empty_term):
        p = area(name, (0, -30), (880, 240), active)
        content = column("Content")
        loading = M.label("Loading", "hLoading", (0, 0), (400, 40), 20)
        loading.active = False
        p.add(content, loading)
        return p, content, loading
    recent, recent_content, recent_loading = list_panel("RecentPanel", True, "menu_online_recent")
    friends, friends_content, friends_loading = list_panel("FriendsPanel", False, "menu_online_friends")

    prompt = M.Node("SignInPrompt", M.rect((0, -30), (880, 240)), [M.cr(), M.image(M.col(0.04, 0.08, 0.14, 0.95))],
                    active=False)
    prompt.add(caption("Text", "menu_online_sign_in_prompt", (0, 40), (700, 60), 20, 4),
               M.button("SignIn", "menu_sign_in", (0, -30), (220, 48), home_panel, "OpenAccounts"))

    anchor = M.Node("SharedPanelAnchor", M.rect((0, -30), (10, 10)))

    add = M.Node("AddFriendPanel", M.full(), active=False)
    box = M.Node("Box", M.rect((0, 0), (560, 240)), [M.cr(), M.image(M.col(0.08, 0.14, 0.22, 0.97))])
    name = input_field("Name", (0, 20), (460, 44), "menu_online_friend_name", limit=24,
                       on_changed=call(om, "UpdateAddButton", 1, {}), on_end=call(om, "SanitizeAddName", 1, {}))
    add_button = M.button("Add", "menu_online_add", (120, -70), (200, 48), om, "AddFriendFromField")
    box.add(M.label("Title", "menu_online_add_friend", (0, 90), (500, 40), 24), name, add_button,
            M.button("Cancel", "menu_cancel", (-120, -70), (200, 48), om, "CloseAddFriend"))
    add.add(M.Node("Shade", M.full(), [M.cr(), M.image(M.col(0, 0, 0, 0.5))]), box)

    root.add(M.panel_bg(), M.label("Title", "menu_online", (0, 215), (700, 56), 34), status, *tabs,
             recent, friends, prompt, anchor,
             M.button("Back", "menu_back", (-330, -220), (200, 50), om, "LeaveOnline"),
             M.button("LocalPlay", "menu_online_local", (330, -220), (200, 50), om, "PlayLocal"),
             rooms_button(),
             M.button("Players", "menu_players", (-120, -172), (180, 30), navigator, "Open", 3, 12, fsize=14),
             M.button("SignUp", "menu_sign_up", (120, -172), (180, 30), navigator, "Open", 3, 1, fsize=14),
             add)
    n.comps = [M.script("Game.OnlineMenu", {"screenCode": 10, "root": M.ref(root), "statusLabel": M.ref(status, T),
               "actionButtons": [M.ref(b, "QuellinEngine.UI.Button") for b in tabs],
               "signInPrompts": [M.ref(prompt)],
               "recentPanel": M.ref(recent), "friendsPanel": M.ref(friends),
               "recentContent": M.ref(recent_content, "RectTransform"),
               "friendsContent": M.ref(friends_content, "RectTransform"),
               "recentLoading": M.ref(recent_loading), "friendsLoading": M.ref(friends_loading),
               "rowTemplate": "@prefab:menus/FriendEntry", "addFriendPanel": M.ref(add),
               "addNameField": M.ref(name, FIELD), "addNameButton": M.ref(add_button, "QuellinEngine.UI.Button"),
               "sharedPanelAnchor": M.ref(anchor, "RectTransform")})]
    return n

def rooms_button():
    """The battle rooms: the view-model host menu of the menu scene, found among the registered
    services (the canvas is a prefab made at run time, which cannot name a scene object)."""
    return sys.modules["menuparts.viewmenus"].view_button("Rooms", "menu_online_rooms", (0, -220), (200, 50),
                                                          "Game.MnHostMenu", "Open", fsize=18)

def friend_entry():
    M.PREFIX["v"] = "@prefab:menus/FriendEntry:"
    n = M.Node("FriendEntry", M.rect((0, 0), (860, 44)))
    fe = M.ref(n, "Game.FriendEntryView")
    rank_image = M.Node("RankIcon", M.rect((24, 0), (36, 36), (0, 0.5), (0, 0.5)),
                        [M.cr(), M.script("QuellinEngine.UI.RawImage", {"m_RaycastTarget": False})])
    name = M.Node("Name", M.rect((56, 0), (260, 40), (0, 0.5), (0, 0.5), (0, 0.5)), [M.cr(), M.text_comp("", 18, M.WHITE, 3)])
    level = M.Node("Level", M.rect((330, 0), (50, 40), (0, 0.5), (0, 0.5), (0, 0.5)), [M.cr(), M.text_comp("", 18, M.WHITE, 4)])
    rank = M.Node("Rank", M.rect((390, 0), (160, 40), (0, 0.5), (0, 0.5), (0, 0.5)),
                  [M.cr(), M.text_comp("", 16, M.col(0.85, 0.9, 1), 3)])
    status = M.Node("Status", M.rect((556, 0), (96, 40), (0, 0.5), (0, 0.5), (0, 0.5)), [M.cr(), M.text_comp("", 16, M.WHITE, 3)])
    challenge = M.button("Challenge", "menu_online_challenge", (-176, 0), (110, 34), fe, "OnChallengeClicked", fsize=15)
    add = M.button("Add", "menu_online_add", (-60, 0), (100, 34), fe, "OnAddClicked", fsize=15)
    remove = M.button("Remove", "menu_online_remove", (-60, 0), (100, 34), fe, "OnRemoveClicked", c=M.BUTTON_DIM, fsize=15)
    remove.active = False
    for b in (challenge, add, remove):
        b.r = M.rect(b.r["anchoredPosition"], b.r["sizeDelta"], (1, 0.5), (1, 0.5))
    n.add(rank_image, name, level, rank, status, challenge, add, remove)
    n.comps = [M.cr(), M.image(M.col(0.1, 0.2, 0.32, 0.9), False), M.entry_layout(860, 44),
               M.script("Game.FriendEntryView", {"nameLabel": M.ref(name, T), "levelLabel": M.ref(level, T),
                        "rankLabel": M.ref(rank, T), "rankImage": M.ref(rank_image, "QuellinEngine.UI.RawImage"),
                        "statusLabel": M.ref(status, T), "challengeButton": M.ref(challenge, "QuellinEngine.UI.Button"),
                        "addButton": M.ref(add), "removeButton": M.ref(remove)})]
    M.write("Content/prefabs/menus/FriendEntry.json", [n])

# ---------------------------------------------------------------- screen 9
def account_views(navigator):
    n = M.Node("Account", M.full())
    root = M.Node("Root", M.full(), active=False)
    n.add(root)
    av = M.ref(n, "Game.AccountViews")

    def form(name, title_term):
        f = M.Node(name, M.rect((0, -10), (620, 380)), [M.cr(), M.image(M.col(*DARK), False)], active=False)
        f.add(M.label("Title", title_term, (0, 160), (580, 40), 26))
        return f

    def row(label_term, y, field):
        return [caption("Caption", label_term, (-200, y), (180, 36), 16, 5), field]

    login = form("LoginForm", "menu_account_sign_in")
    l_mail = input_field("Email", (70, 90), (340, 40), "menu_account_email", kind=6)
    l_pass = input_field("Password", (70, 40), (340, 40), "menu_account_password", kind=7)
    login.add(caption("EmailCaption", "menu_account_email", (-200, 90), (180, 36), 16, 5), l_mail,
              caption("PasswordCaption", "menu_account_password", (-200, 40), (180, 36), 16, 5), l_pass,
              button_with("SignIn", "menu_sign_in", (140, -60), (220, 48), bool_call(av, "SignIn", False)),
              M.button("Register", "menu_account_new", (-140, -60), (220, 48), av, "ShowRegister"),
              M.button("Back", "menu_back", (0, -140), (200, 44), av, "ReturnToActiveForm"))

    reg = form("RegisterForm", "menu_account_register")
    r_name = input_field("Name", (70, 100), (340, 40), "menu_account_name", kind=5, limit=20)
    r_mail = input_field("Email", (70, 52), (340, 40), "menu_account_email", kind=6)
    r_pass = input_field("Password", (70, 4), (340, 40), "menu_account_password", kind=7)
    sub = M.Node("Subscribe", M.rect((-60, -40), (36, 36)))
    check = M.Node("Check", M.rect((0, 0), (24, 24)), [M.cr(), M.image(M.col(1, 0.85, 0.3), False)])
    sub.add(check, caption("Caption", "menu_account_subscribe", (200, 0), (340, 36), 16, 3))
    sub.comps = [M.cr(), M.image(M.col(0.9, 0.93, 0.98, 0.16)),
                 M.script("QuellinEngine.UI.Toggle", {"m_TargetGraphic": M.ref(sub, IMG), "m_CheckGraphic": M.ref(check, IMG),
                          "m_IsOn": False})]
    reg.add(caption("NameCaption", "menu_account_name", (-200, 100), (180, 36), 16, 5), r_name,
            caption("EmailCaption", "menu_account_email", (-200, 52), (180, 36), 16, 5), r_mail,
            caption("PasswordCaption", "menu_account_password", (-200, 4), (180, 36), 16, 5), r_pass, sub,
            M.button("Create", "menu_account_create", (140, -100), (220, 48), av, "Register"),
            M.button("HaveAccount", "menu_account_have_one", (-140, -100), (220, 48), av, "OpenLoginForm"),
            M.button("Close", "menu_back", (0, -160), (200, 40), av, "Close"))

    acc = form("AccountForm", "menu_account_info")
    holder = {}
    a_id = input_field("PlayerId", (70, 90), (340, 40), "menu_account_name", kind=5, limit=20,
                       extra={"m_OnValueChanged": lambda: M.resolve(field_call(av, "UpdateNameButton", holder["id"])),
                              "m_OnEditEnd": lambda: M.resolve(field_call(av, "SanitizeName", holder["id"]))})
    holder["id"] = a_id
    a_mail = input_field("Email", (70, 40), (340, 40), "menu_account_email", kind=6, extra={"m_ReadOnly": True})
    change = button_with("ChangeName", "menu_account_change_name", (140, -30), (220, 44), field_call(av, "ChangeName", a_id))
    acc.add(caption("IdCaption", "menu_account_name", (-200, 90), (180, 36), 16, 5), a_id,
            caption("EmailCaption", "menu_account_email", (-200, 40), (180, 36), 16, 5), a_mail, change,
            M.button("Link", "menu_account_link", (-140, -30), (220, 44), av, "OpenLinkForm"),
            M.button("SignOut", "menu_account_sign_out", (-140, -90), (220, 44), av, "SignOut", c=M.BUTTON_DIM),
            M.button("SignInOther", "menu_sign_in", (140, -90), (220, 44), av, "OpenLoginForm"),
            M.button("Close", "menu_back", (0, -150), (200, 40), av, "Close"))

    link = form("LinkForm", "menu_account_link")
    k_mail = input_field("Email", (70, 60), (340, 40), "menu_account_email", kind=6)
    link.add(caption("EmailCaption", "menu_account_email", (-200, 60), (180, 36), 16, 5), k_mail,
             button_with("Send", "menu_account_send", (140, -40), (220, 48), field_call(av, "LinkEmail", k_mail)),
             M.button("Back", "menu_back", (-140, -40), (220, 48), av, "ReturnToActiveForm"))

    quick = M.label("QuickStatus", pos=(0, -225), size=(420, 30), fsize=14)
    root.add(M.panel_bg(), M.label("Title", "menu_account", (0, 215), (700, 56), 34), login, reg, acc, link, quick)
    n.comps = [M.script("Game.AccountViews", {"screenCode": 9, "root": M.ref(root),
               "loginForm": M.ref(login), "loginEmail": M.ref(l_mail, FIELD), "loginPassword": M.ref(l_pass, FIELD),
               "registerForm": M.ref(reg), "registerName": M.ref(r_name, FIELD), "registerEmail": M.ref(r_mail, FIELD),
               "registerPassword": M.ref(r_pass, FIELD), "subscribeToggle": M.ref(sub, "QuellinEngine.UI.Toggle"),
               "accountForm": M.ref(acc), "accountPlayerId": M.ref(a_id, FIELD), "accountEmail": M.ref(a_mail, FIELD),
               "changeNameButton": M.ref(change, "QuellinEngine.UI.Button"),
               "linkForm": M.ref(link), "linkEmail": M.ref(k_mail, FIELD), "quickStatus": M.ref(quick, T),
               "presetEmailA": "", "presetPasswordA": "", "presetEmailB": "", "presetPasswordB": ""})]
    return n

# ---------------------------------------------------------------- screen 14
CATEGORIES = [(1, "menu_achievements_battles"), (2, "menu_achievements_matches"), (3, "menu_achievements_fleet"),
              (4, "menu_achievements_power_ups"), (5, "menu_achievements_ranks"), (6, "menu_achievements_specials"),
              (10, "menu_achievements_weapons")]

def achievements_screen():
    n = M.Node("Achievements", M.full())
    root = M.Node("Root", M.full(), active=False)
    n.add(root)
    ac = M.ref(n, "Game.AchievementsScreen")
    tabs = M.Node("Categories", M.rect((0, 160), (930, 40)))
    for i, (code, term) in enumerate(CATEGORIES):
        tabs.add(M.button("Category%d" % code, term, (-399 + 133 * i, 0), (126, 38), ac, "ShowCategory", 3, code, fsize=15))
    view = M.Node("View", M.rect((-12, -35), (860, 340)))
    rows = M.Node("Rows", M.rect((0, 0), (0, 0), (0, 1), (1, 1), (0.5, 1)),
                  [M.script("QuellinEngine.UI.VerticalLayoutGroup", {"m_Spacing": 6, "m_ChildForceExpandHeight": False,
                            "m_ChildForceExpandWidth": True, "m_ChildAlignment": 1}),
                   M.script("QuellinEngine.UI.ContentSizeFitter", {"m_VerticalFit": 2})])
    view.add(rows)
    bar = M.Node("Scrollbar", M.rect((430, -35), (18, 340)))
    area_ = M.Node("Area", M.full())
    handle = M.Node("Handle", M.full(), [M.cr(), M.image(M.col(0.55, 0.65, 0.8))])
    area_.add(handle)
    bar.add(area_)
    bar.comps = [M.cr(), M.image(M.col(0.15, 0.2, 0.3)),
                 M.script("QuellinEngine.UI.Scrollbar", {"m_HandleRect": M.ref(handle, "RectTransform"),
                          "m_TargetGraphic": M.ref(handle, IMG), "m_Direction": 2})]
    view.comps = [M.cr(), M.image(M.col(0, 0, 0, 0.01)), M.script("QuellinEngine.UI.RectMask2D", {}),
                  M.script("QuellinEngine.UI.ScrollRect", {"m_Content": M.ref(rows, "RectTransform"),
                           "m_Viewport": M.ref(view, "RectTransform"), "m_Horizontal": False, "m_Vertical": True,
                           "m_VerticalScrollbar": M.ref(bar, "QuellinEngine.UI.Scrollbar")})]
    root.add(M.panel_bg(), M.label("Title", "menu_achievements", (0, 215), (700, 56), 34), tabs, view, bar,
             M.button("Back", "menu_back", (-330, -225), (200, 44), ac, "Back"))
    n.comps = [M.script("Game.AchievementsScreen", {"screenCode": 14, "root": M.ref(root),
               "scrollbar": M.ref(bar, "QuellinEngine.UI.Scrollbar"), "itemPrefab": "@prefab:menus/AchievementItem",
               "itemContainer": M.ref(rows, "RectTransform")})]
    return n

def achievement_item():
    M.PREFIX["v"] = "@prefab:menus/AchievementItem:"
    n = M.Node("AchievementItem", M.rect((0, 0), (850, 74)))
    icon = M.Node("Icon", M.rect((40, 0), (60, 60), (0, 0.5), (0, 0.5)),
                  [M.cr(), M.script("QuellinEngine.UI.RawImage", {"m_RaycastTarget": False})])
    left = lambda name, y, w, h, fsize, c: M.Node(name, M.rect((82, y), (w, h), (0, 0.5), (0, 0.5), (0, 0.5)),
                                                   [M.cr(), M.text_comp("", fsize, c, 3)])
    title = left("Title", 18, 520, 24, 20, M.WHITE)
    desc = left("Description", -6, 520, 22, 15, M.col(0.85, 0.9, 1))
    detail = left("Detail", -26, 520, 18, 13, M.col(0.65, 0.72, 0.82))
    bar = M.Node("Bar", M.rect((-110, -14), (180, 14), (1, 0.5), (1, 0.5)), [M.cr(), M.image(M.col(0.15, 0.2, 0.3), False)])
    fill = M.Node("Fill", M.full(), [M.cr(), M.script(IMG, {"m_Color": M.col(0.95, 0.75, 0.25), "m_RaycastTarget": False,
                  "m_Material": M.MATERIAL, "m_Sprite": "@asset:art/hud/Hud#bar", "m_Type": 3, "m_FillMethod": 0,
                  "m_FillAmount": 0.0})])
    bar.add(fill)
    percent = M.Node("Percent", M.rect((-110, 14), (180, 28), (1, 0.5), (1, 0.5)), [M.cr(), M.text_comp("", 20, M.WHITE, 4)])
    n.add(icon, title, desc, detail, bar, percent)
    n.comps = [M.cr(), M.image(M.col(0.1, 0.2, 0.32, 0.9), False), M.entry_layout(850, 74),
               M.script("Game.AchievementListItem", {"titleText": M.ref(title, T), "descriptionText": M.ref(desc, T),
                        "detailText": M.ref(detail, T), "icon": M.ref(icon, "QuellinEngine.UI.RawImage"),
                        "percentText": M.ref(percent, T), "fillBar": M.ref(fill, IMG)})]
    M.write("Content/prefabs/menus/AchievementItem.json", [n])

# ---------------------------------------------------------------- screen 11
def online_room():
    """The room of an online match: the two players' rows, the match's rounds and fleet points, the
    factions, the match flag and the start."""
    n = M.Node("OnlineRoom", M.full())
    root = M.Node("Root", M.full(), active=False)
    n.add(root)
    rv = M.ref(n, "Game.OnlineRoomView")
    rows = area("Players", (-200, 40), (520, 200))
    content = column("Content")
    rows.add(content)
    level_title = M.Node("LevelTitle", M.rect((260, 150), (300, 30)), [M.cr(), M.text_comp("", 20, M.WHITE, 4)])
    level_image = M.Node("LevelImage", M.rect((260, 60), (240, 135)),
                         [M.cr(), M.script("QuellinEngine.UI.RawImage", {"m_RaycastTarget": False})])
    rounds = M.dropdown("Rounds", (260, -30), ["10 rounds", "20 rounds", "30 rounds"], rv, "OnLevelChanged", (240, 36))
    points = M.dropdown("Points", (260, -80), ["400", "600", "800", "1000"], rv, "OnPointsChanged", (240, 36))
    flag_button = M.button("MatchFlag", "room_match_flag", (260, -130), (240, 40), rv, "OnMatchFlagButton", fsize=16)
    flag_on = M.Node("FlagOn", M.rect((-104, 0), (16, 16)), [M.cr(), M.image(M.col(1, 0.85, 0.3), False)])
    flag_on_right = M.Node("FlagOnRight", M.rect((104, 0), (16, 16)), [M.cr(), M.image(M.col(1, 0.85, 0.3), False)])
    flag_button.add(flag_on, flag_on_right)
    factions = M.Node("Factions", M.rect((-200, -110), (520, 44)))
    for i, term in enumerate(["room_faction_1", "room_faction_2", "room_faction_4", "room_faction_3"]):
        factions.add(M.button("Faction%d" % (i + 1), term, (-195 + 130 * i, 0), (120, 40), rv, "OnFactionButton", 3, i,
                              fsize=15))
    host_only = M.label("HostOnly", "room_host_controls", (260, 176), (300, 22), 16)
    start = M.button("Start", "room_start", (330, -220), (200, 50), rv, "OnStartButton")
    root.add(M.panel_bg(), M.label("Title", "room_title", (0, 215), (700, 56), 34), rows, level_title, level_image,
             rounds, points, flag_button, factions, host_only, start,
             M.button("Back", "menu_back", (-330, -220), (200, 50), rv, "OnBackButton"),
             M.button("Help", "room_help", (0, -220), (200, 50), rv, "OnHelpButton"))
    sel = "QuellinEngine.UI.Selectable"
    n.comps = [M.script("Game.OnlineRoomView", {"screenCode": 11, "root": M.ref(root), "panel": M.ref(root),
               "playerEntryPrefab": "@prefab:menus/RoomPlayerEntry",
               "startButton": M.ref(start, "QuellinEngine.UI.Button"),
               "levelDropdown": M.ref(rounds, "QuellinEngine.UI.Dropdown"),
               "pointsDropdown": M.ref(points, "QuellinEngine.UI.Dropdown"),
               "hostOnlyObjectA": M.ref(host_only), "hostOnlyObjectB": M.ref(factions),
               "optionSelectable": M.ref(flag_button, "QuellinEngine.UI.Button"),
               "flagControlA": M.ref(flag_on, IMG), "flagControlB": M.ref(flag_on_right, IMG),
               "levelImage": M.ref(level_image, "QuellinEngine.UI.RawImage"), "levelTitle": M.ref(level_title, T),
               "entryParent": M.ref(content, "RectTransform")})]
    return n

def room_player_entry():
    M.PREFIX["v"] = "@prefab:menus/RoomPlayerEntry:"
    n = M.Node("RoomPlayerEntry", M.rect((0, 0), (500, 44)))
    pe = M.ref(n, "Game.RoomPlayerEntry")
    flag = M.Node("Flag", M.rect((24, 0), (36, 24), (0, 0.5), (0, 0.5)), [M.cr(), M.image(M.WHITE, False)])
    badge = M.Node("Badge", M.rect((66, 0), (32, 32), (0, 0.5), (0, 0.5)),
                   [M.cr(), M.script("QuellinEngine.UI.RawImage", {"m_RaycastTarget": False})])
    name = M.Node("Name", M.rect((90, 0), (180, 40), (0, 0.5), (0, 0.5), (0, 0.5)), [M.cr(), M.text_comp("", 18, M.WHITE, 3)])
    detail = M.Node("Detail", M.rect((276, 0), (130, 40), (0, 0.5), (0, 0.5), (0, 0.5)),
                    [M.cr(), M.text_comp("", 14, M.col(0.85, 0.9, 1), 3)])
    action = M.button("Action", "room_kick", (-46, 0), (84, 32), pe, "OnAction", fsize=14)
    action.r = M.rect(action.r["anchoredPosition"], action.r["sizeDelta"], (1, 0.5), (1, 0.5))
    n.add(flag, badge, name, detail, action)
    n.comps = [M.cr(), M.image(M.col(0.1, 0.2, 0.32, 0.9), False), M.entry_layout(500, 44),
               M.script("Game.RoomPlayerEntry", {"nameText": M.ref(name, T), "flagImage": M.ref(flag, IMG),
                        "badgeImage": M.ref(badge, "QuellinEngine.UI.RawImage"), "detailText": M.ref(detail, T),
                        "actionButton": M.ref(action, "QuellinEngine.UI.Button")})]
    M.write("Content/prefabs/menus/RoomPlayerEntry.json", [n])

# ---------------------------------------------------------------- screen 12
def player_summaries(navigator):
    """The online players with their ranks, a page at a time from the match manager's list."""
    n = M.Node("PlayerSummaries", M.full())
    root = M.Node("Root", M.full(), active=False)
    n.add(root)
    ps = M.ref(n, "Game.PlayerSummaryPanel")
    rows = area("Rows", (0, -10), (760, 330))
    content = column("Content")
    rows.add(content)
    root.add(M.panel_bg(), M.label("Title", "menu_players", (0, 215), (700, 56), 34),
             caption("Header", "menu_players_header", (0, 168), (740, 30), 16, 4), rows,
             M.button("Back", "menu_back", (-330, -220), (200, 50), ps, "OnBack"),
             M.button("Reload", "menu_players_reload", (0, -220), (200, 50), ps, "Reload"),
             M.button("More", "menu_players_more", (330, -220), (200, 50), ps, "LoadMore"))
    n.comps = [M.script("Game.PlayerSummaryPanel", {"screenCode": 12, "root": M.ref(root),
               "rowPrefab": "@prefab:menus/PlayerSummaryRow", "rowsParent": M.ref(content, "RectTransform")})]
    return n

def player_summary_row():
    M.PREFIX["v"] = "@prefab:menus/PlayerSummaryRow:"
    n = M.Node("PlayerSummaryRow", M.rect((0, 0), (740, 40)))

    def cell(name, x, w, fsize=16, align=3):
        return M.Node(name, M.rect((x, 0), (w, 36), (0, 0.5), (0, 0.5), (0, 0.5)),
                      [M.cr(), M.text_comp("", fsize, M.WHITE, align)])
    number, name, level = cell("Number", 10, 50, align=5), cell("Name", 70, 250), cell("Level", 360, 150, 14)
    icon = M.Node("Rank", M.rect((330, 0), (28, 28), (0, 0.5), (0, 0.5)),
                  [M.cr(), M.script("QuellinEngine.UI.RawImage", {"m_RaycastTarget": False})])
    cap = cell("Caption", 520, 170, 14)
    on = M.Node("FlagOn", M.rect((-20, 0), (16, 16), (1, 0.5), (1, 0.5)), [M.cr(), M.image(M.col(1, 0.85, 0.3), False)])
    off = M.Node("FlagOff", M.rect((-20, 0), (16, 16), (1, 0.5), (1, 0.5)),
                 [M.cr(), M.image(M.col(0.4, 0.45, 0.5), False)])
    n.add(number, name, icon, level, cap, on, off)
    n.comps = [M.cr(), M.image(M.col(0.1, 0.2, 0.32, 0.9), False), M.entry_layout(740, 40),
               M.script("Game.PlayerSummaryRow", {"nameText": M.ref(name, T), "numberText": M.ref(number, T),
                        "levelText": M.ref(level, T), "rankIcon": M.ref(icon, "QuellinEngine.UI.RawImage"),
                        "captionText": M.ref(cap, T), "flagOnObject": M.ref(on), "flagOffObject": M.ref(off)})]
    M.write("Content/prefabs/menus/PlayerSummaryRow.json", [n])

# ---------------------------------------------------------------- screen 1
def account_sign_up(navigator):
    """A new account: name, e-mail and password, the terms and the privacy links."""
    n = M.Node("SignUp", M.full())
    root = M.Node("Root", M.full(), active=False)
    n.add(root)
    su = M.ref(n, "Game.AccountSignUpPanel")
    box = M.Node("Box", M.rect((0, -10), (620, 380)), [M.cr(), M.image(M.col(*DARK), False)])
    name = input_field("Name", (70, 100), (340, 40), "menu_account_name", kind=5, limit=20)
    mail = input_field("Email", (70, 52), (340, 40), "menu_account_email", kind=6)
    password = input_field("Password", (70, 4), (340, 40), "menu_account_password", kind=7)
    box.add(M.label("Title", "menu_sign_up", (0, 160), (580, 40), 26),
            caption("NameCaption", "menu_account_name", (-200, 100), (180, 36), 16, 5), name,
            caption("EmailCaption", "menu_account_email", (-200, 52), (180, 36), 16, 5), mail,
            caption("PasswordCaption", "menu_account_password", (-200, 4), (180, 36), 16, 5), password,
            M.button("Terms", "menu_sign_up_terms", (-150, -56), (220, 40), su, "OpenLinkA", fsize=15),
            M.button("Privacy", "menu_sign_up_privacy", (150, -56), (220, 40), su, "OpenLinkB", fsize=15),
            M.button("Create", "menu_account_create", (140, -120), (220, 48), su, "SubmitSignUp"),
            M.button("Cancel", "menu_cancel", (-140, -120), (220, 48), su, "Back"))
    root.add(M.panel_bg(), M.label("Heading", "menu_account", (0, 215), (700, 56), 34), box,
             M.button("Back", "menu_back", (-330, -220), (200, 50), su, "Back"))
    n.comps = [M.script("Game.AccountSignUpPanel", {"screenCode": 1, "root": M.ref(root),
               "firstField": M.ref(name, FIELD), "secondField": M.ref(mail, FIELD),
               "thirdField": M.ref(password, FIELD)})]
    return n

def screens(navigator, home_panel):
    """Screens 9, 10, 11 and 14 of the navigator's canvas, and the panel references in code order."""
    acc, onl, room, ach = (account_views(navigator), online_menu(navigator, home_panel), online_room(),
                           achievements_screen())
    return [acc, onl, room, ach], [M.ref(acc, "Game.AccountViews"), M.ref(onl, "Game.OnlineMenu"),
                                   M.ref(room, "Game.OnlineRoomView"), M.ref(ach, "Game.AchievementsScreen")]

# ---------------------------------------------------------------- the challenge panel
def challenge_panel(prefix):
    """The challenge that slides down from above the top edge: who challenges under a title, accept,
    turn challenges off, ignore this player; a waiting mark after accepting, a status line for the
    match's answer. It keeps itself across scene loads (with the interface in the menu scene)."""
    M.PREFIX["v"] = prefix
    n = M.Node("ChallengePanel", {})
    cp = M.ref(n, "Game.ChallengePanel")
    # Laid out above the canvas's top edge; showing slides it down to y 0.
    box = M.Node("Panel", M.rect((0, 180), (520, 150), (0.5, 1), (0.5, 1), (0.5, 1)),
                 [M.cr(), M.image(M.col(0.08, 0.16, 0.26, 0.97))], active=False)
    title = M.Node("Title", M.rect((0, 48), (480, 34)), [M.cr(), M.text_comp("", 20, M.WHITE, 4)])
    invite = M.Node("Invite", M.rect((0, 15), (480, 24)), [M.cr(), M.text_comp("", 17, M.col(0.85, 0.9, 1), 4)])
    # A message shows under the invitation, not over it.
    status = M.Node("Status", M.rect((0, -8), (480, 20)), [M.cr(), M.text_comp("", 15, M.col(1, 0.9, 0.6), 4)])
    waiting = M.Node("Waiting", M.rect((230, 48), (24, 24)), [M.cr(), M.image(M.col(1, 0.85, 0.3), False)],
                     active=False)
    accept = M.button("Accept", "challenge_accept", (-165, -40), (150, 40), cp, "OnAcceptClicked", fsize=16)
    off = M.button("TurnOff", "challenge_turn_off", (0, -40), (150, 40), cp, "OnTurnOffChallengesClicked", fsize=14,
                   c=M.BUTTON_DIM)
    ignore = M.button("Ignore", "challenge_ignore", (165, -40), (150, 40), cp, "OnIgnoreClicked", fsize=16,
                      c=M.BUTTON_DIM)
    box.add(title, invite, status, waiting, accept, off, ignore)
    n.add(box)
    sel = "QuellinEngine.UI.Button"
    n.comps = M.canvas_comps(34) + [M.script("Game.ChallengePanel", {"panelRoot": M.ref(box),
              "inviteText": M.ref(invite, T), "titleText": M.ref(title, T), "statusText": M.ref(status, T),
              "acceptButton": M.ref(accept, sel), "turnOffButton": M.ref(off, sel), "ignoreButton": M.ref(ignore, sel),
              "waitingIndicator": M.ref(waiting), "slideSpeed": 0.66, "slideOutFactor": 1.2, "autoHideSeconds": 10.0})]
    return n

# ---------------------------------------------------------------- the chat panel
def chat_layout(name, pos, width, cp):
    """One wiring: the bar (toggle button, input field, send) and the message area above it."""
    root = M.Node(name, M.rect(pos, (width, 44), (0, 0), (0, 0), (0, 0)), active=False)
    toggle = M.Node("Toggle", M.rect((24, 0), (40, 40), (0, 0.5), (0, 0.5)))
    toggle.add(M.label("Mark", None, (0, 0), (40, 40), 22, s="\u2026"))
    toggle.comps = [M.cr(), M.image(M.WHITE), M.script("QuellinEngine.UI.Button", {"m_TargetGraphic": M.ref(toggle, IMG),
                    "m_OnClick": call(cp, "ToggleVisible", 1, {})})]
    # Enter submits through the keypad's chat-input submitter; the send button does the same.
    field = input_field("Input", (0, 0), (width - 190, 40), "Online/ChatDefaultText", limit=120, fsize=16,
                        on_changed=call(cp, "OnInputChanged", 0, {}))
    field.r = M.rect((50, 0), (width - 190, 40), (0, 0.5), (0, 0.5), (0, 0.5))
    send = M.button("Send", "menu_chat_send", (-60, 0), (110, 40), cp, "SubmitInput", fsize=16)
    send.r = M.rect((-60, 0), (110, 40), (1, 0.5), (1, 0.5))
    messages = M.Node("Messages", M.rect((0, 50), (0, 150), (0, 1), (1, 1), (0.5, 0)),
                      [M.cr(), M.image(M.col(0.03, 0.06, 0.1, 0.85), False)], active=False)
    # The lines leave the area's foot to the typing mark, which shows inside the area.
    lines = M.Node("Lines", M.rect((0, 12), (-12, -32), (0, 0), (1, 1)),
                   [M.script("QuellinEngine.UI.VerticalLayoutGroup", {"m_Spacing": 2, "m_ChildForceExpandHeight": False,
                             "m_ChildForceExpandWidth": True, "m_ChildAlignment": 0})])
    typing = M.Node("Typing", M.rect((8, 14), (260, 24), (0, 0), (0, 0), (0, 0.5)),
                    [M.cr(), M.text_comp("", 14, M.col(0.85, 0.9, 1), 3), M.script("Game.MenuLabel", {"term": "menu_chat_typing"})],
                    active=False)
    messages.add(lines, typing)
    root.add(M.Node("Bar", M.full(), [M.cr(), M.image(M.col(0.05, 0.1, 0.18, 0.92), False)]), toggle, field, send, messages)
    layout = {"panelRoot": M.ref(root), "messageArea": M.ref(messages), "inputField": M.ref(field, FIELD),
              "lineContainer": M.ref(lines, "RectTransform"), "toggleGraphic": M.ref(toggle, IMG)}
    return root, layout, typing

def chat_panel(prefix):
    """The chat panel: its own canvas over the menus and the HUD, both layouts, the typing marks."""
    M.PREFIX["v"] = prefix
    n = M.Node("ChatPanel", {})
    cp = M.ref(n, "Game.ChatInputPanel")
    menu_root, menu_layout, menu_typing = chat_layout("MenuLayout", (300, 12), 620, cp)
    hud_root, hud_layout, hud_typing = chat_layout("BattleLayout", (12, 12), 520, cp)
    n.add(menu_root, hud_root)
    n.comps = M.canvas_comps(33) + [M.script("Game.ChatInputPanel", {"linePrefab": "@prefab:menus/ChatLine",
              "typingIndicators": [M.ref(menu_typing), M.ref(hud_typing)], "menuLayout": menu_layout,
              "battleLayout": hud_layout, "MaxLines": 6, "SendInterval": 1.0})]
    return n

def lobby_services():
    """The lobby's services: the network service (rooms, their players and relays; two players a
    room), the room players, the account and the leaderboard. They live with the interface, so a
    room whose players went into their battle is still theirs there and back at the menus."""
    return M.Node("Lobby", None, [M.script("Game.MultiplayerNetworkService", {"MaxPlayers": 2}),
                                  M.script("Game.RoomPlayersService", {}), M.script("Game.AccountService", {}),
                                  M.script("Game.LeaderboardService", {})])

def chat_line():
    M.PREFIX["v"] = "@prefab:menus/ChatLine:"
    n = M.Node("ChatLine", M.rect((0, 0), (600, 24)))
    tc = M.text_comp("", 16, M.WHITE, 3)
    text = M.Node("Text", M.full(), [M.cr(), M.script(T, dict(tc()["fields"], m_FontData=dict(tc()["fields"]["m_FontData"],
                  m_RichText=True, m_HorizontalOverflow=0, m_VerticalOverflow=0)))])
    n.add(text)
    n.comps = [M.script("QuellinEngine.UI.LayoutElement", {"m_MinWidth": -1, "m_PreferredWidth": -1, "m_FlexibleWidth": -1,
               "m_MinHeight": 24, "m_PreferredHeight": 24, "m_FlexibleHeight": -1})]
    M.write("Content/prefabs/menus/ChatLine.json", [n])

# ---------------------------------------------------------------- icons
CATEGORY_LOOK = {1: (0.18, 0.34, 0.55), 2: (0.5, 0.22, 0.5), 3: (0.16, 0.45, 0.32), 4: (0.6, 0.4, 0.1),
                 5: (0.12, 0.2, 0.38), 6: (0.35, 0.35, 0.42), 10: (0.55, 0.18, 0.18)}
GLYPHS = {
    1: [{"circle": [0.5, 0.5, 0.3], "inner": 0.2, "color": [1, 1, 1, 1]}, {"circle": [0.5, 0.5, 0.08], "color": [1, 1, 1, 1]}],
    2: [{"polygon": [[0.5, 0.82], [0.58, 0.6], [0.8, 0.6], [0.62, 0.46], [0.7, 0.22], [0.5, 0.36], [0.3, 0.22], [0.38, 0.46],
                     [0.2, 0.6], [0.42, 0.6]], "color": [1, 0.9, 0.5, 1]}],
    3: [{"polygon": [[0.14, 0.46], [0.86, 0.46], [0.74, 0.3], [0.26, 0.3]], "color": [1, 1, 1, 1]},
        {"rect": [0.42, 0.46, 0.58, 0.64], "color": [1, 1, 1, 1]}],
    4: [{"ticks": [0.5, 0.5, 0.14, 0.34], "count": 8, "width": 0.07, "color": [1, 1, 1, 1]},
        {"circle": [0.5, 0.5, 0.12], "color": [1, 1, 1, 1]}],
    10: [{"rect": [0.2, 0.44, 0.8, 0.56], "color": [1, 1, 1, 1]}, {"rect": [0.2, 0.3, 0.4, 0.56], "color": [1, 1, 1, 1]}],
}
NAMED = {"icon_smoke_3": [{"circle": [0.38, 0.45, 0.18], "color": [0.85, 0.87, 0.9, 1]},
                          {"circle": [0.6, 0.52, 0.2], "color": [0.7, 0.73, 0.78, 1]}],
         "icon_mines_20": [{"ticks": [0.5, 0.5, 0.2, 0.34], "count": 6, "width": 0.08, "color": [0.9, 0.9, 0.9, 1]},
                           {"circle": [0.5, 0.5, 0.22], "color": [0.2, 0.2, 0.22, 1]}],
         "icon_sonar_20": [{"circle": [0.5, 0.5, 0.36], "inner": 0.3, "color": [0.5, 1, 0.7, 1]},
                           {"circle": [0.5, 0.5, 0.22], "inner": 0.16, "color": [0.5, 1, 0.7, 1]},
                           {"circle": [0.5, 0.5, 0.08], "color": [0.5, 1, 0.7, 1]}]}

def icon_file(path, name, shapes, back):
    cell = [{"roundRect": [0.06, 0.06, 0.94, 0.94], "radius": 0.14, "color": list(back) + [1]}] if back else []
    M.OUTPUTS[path] = json.dumps({"paint": "icons", "cell": 64, "columns": 1, "mipMaps": False, "wrap": "Clamp",
                                  "icons": [{"name": name, "shapes": cell + shapes}]}) + "\n"

def icons():
    """Content/resources/Achievements/: Icon<position> for each enabled achievement (a rank's from its insignia),
    Named/<icon>_icon for the named ones, Locked and Fallback."""
    rows = list(csv.DictReader(open(os.path.join(M.ROOT, "Content/tables/achievements.csv"))))
    insignia = os.path.join(M.ROOT, "Content/resources/AchievementIcons")
    out = "Content/resources/Achievements/"
    for r in rows:
        if r["Enabled"] != "True":
            continue
        cat, pos = int(r["Category"]), r["Position"]
        if cat == 6 and r["Icon"]:
            icon_file(out + "Named/%s_icon.json" % r["Icon"], r["Icon"] + "_icon", NAMED[r["Icon"]], CATEGORY_LOOK[6])
            continue
        rank = os.path.join(insignia, r["AchievementId"] + ".json")
        if cat == 5 and os.path.exists(rank):
            shapes = json.load(open(rank))["icons"][0]["shapes"]
            icon_file(out + "Icon%s.json" % pos, "Icon" + pos, shapes, None)
            continue
        icon_file(out + "Icon%s.json" % pos, "Icon" + pos, GLYPHS.get(cat, GLYPHS[1]), CATEGORY_LOOK.get(cat, CATEGORY_LOOK[1]))
    icon_file(out + "Locked.json", "Locked", [{"circle": [0.5, 0.6, 0.16], "inner": 0.1, "color": [0.75, 0.75, 0.78, 1]},
              {"roundRect": [0.3, 0.22, 0.7, 0.54], "radius": 0.05, "color": [0.75, 0.75, 0.78, 1]}], (0.2, 0.2, 0.24))
    icon_file(out + "Fallback.json", "Fallback", [{"polygon": [[0.5, 0.8], [0.8, 0.5], [0.5, 0.2], [0.2, 0.5]],
              "color": [0.7, 0.76, 0.85, 1]}], (0.25, 0.28, 0.34))

def prefabs():
    friend_entry()
    room_player_entry()
    achievement_item()
    chat_line()
    player_summary_row()
    M.write("Content/prefabs/menus/ChatPanel.json", [chat_panel("@prefab:menus/ChatPanel:")])
    M.write("Content/prefabs/menus/ChallengePanel.json", [challenge_panel("@prefab:menus/ChallengePanel:")])
    icons()
