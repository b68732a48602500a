-- Opens the saved session in a fresh process: the note files are set (the
-- players play them again from their first note, the recorder appends to
-- its file); then loads presets on two rolling players, as a musician
-- trying presets does.
local V = dofile(os.getenv("VARGO_DAW_SCRIPTS") .. "/common.lua")
local env = os.getenv

V.start_engine()
local s = load_session(env("VARGO_SESSION_DIR"), env("VARGO_SESSION_NAME"))
assert(s, "Ardour cannot open the saved session")
V.check(s:get_block_size() == tonumber(env("VARGO_PERIOD")), "Ardour runs periods of " .. s:get_block_size() .. " frames")

local function route(name)
	local r = s:route_by_name(name)
	assert(not r:isnil(), "the reopened session has no track " .. name)
	return r
end
local function plugin(name)
	local proc = route(name):nth_plugin(0)
	assert(not proc:isnil(), name .. " has lost its plug-in")
	return proc
end

V.check(V.get_control(plugin("Player A"), V.player_controls, "sequence") == 0, "Player A is no longer on the shared sequence")
V.check(V.get_control(plugin("Player B"), V.player_controls, "sequence") == 1, "Player B is no longer on its own sequence")

local played_a = route("Player A played"):to_track()
local played_b = route("Player B played"):to_track()
for _, track in ipairs({ played_a, played_b }) do
	local playlist = track:playlist()
	for region in playlist:region_list():iter() do playlist:remove_region(region) end
	track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
end
V.wait(1000) -- the note files load in Ardour's worker
V.roll(s, V.seconds, true)
V.check_played("Player A (shared) after reopening", V.track_notes(played_a), V.looped(env("VARGO_NOTES_A")), V.hits)
V.check_played("Player B (own) after reopening", V.track_notes(played_b), V.looped(env("VARGO_NOTES_B")), V.hits)
local recorded = V.file_notes(env("VARGO_NOTES_R")) or {}
V.check(V.list(recorded) == V.list(V.melody) .. " " .. V.list(V.melody),
	"after reopening, the recorder's file holds " .. V.list(recorded))

-- Presets while rolling: each player gets the other's note file and back,
-- one load about every 10 ms. Ardour must go on running; the session is
-- not saved afterwards, so the export plays the saved note files.
local a, b = plugin("Player A"), plugin("Player B")
local loads = 0
local target = tonumber(env("VARGO_DAW_PRESET_LOADS"))
local labels = { "Vargo test: note file A", "Vargo test: note file B" }
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
while loads < target do
	local proc = (loads % 2 == 0) and a or b
	V.load_preset(proc, labels[(loads // 2) % 2 + 1])
	loads = loads + 1
	V.wait(10)
end
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
while s:transport_rolling() do V.wait(10) end
V.check(s:engine():running(), "Ardour's engine stopped after " .. loads .. " preset loads")
print("ok: " .. loads .. " presets loaded while two players rolled")
close_session()
V.finish()
