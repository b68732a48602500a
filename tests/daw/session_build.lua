-- Builds the session: a drum track and a melody track recorded from the
-- test's generators, two players on MIDI tracks with side-chain gates, a
-- recorder on the melody track; rolls it with Ardour's parallel processing,
-- checks every note, and saves it.
local V = dofile(os.getenv("VARGO_DAW_SCRIPTS") .. "/common.lua")
local env = os.getenv

V.start_engine()
local s = create_session(env("VARGO_SESSION_DIR"), env("VARGO_SESSION_NAME"), V.rate)
assert(s, "Ardour cannot create the session")
V.check(s:get_block_size() == tonumber(env("VARGO_PERIOD")), "Ardour runs periods of " .. s:get_block_size() .. " frames")
local threads = tonumber(env("VARGO_DSP_THREADS"))
V.check(V.graph_threads() == threads, "Ardour runs " .. V.graph_threads() .. " process threads, not " .. threads)

-- Ardour's plug-in window names the maker ("by Unknown" without one).
for _, uri in ipairs({ "urn:vargo:lv2:player", "urn:vargo:lv2:recorder" }) do
	local info = ARDOUR.LuaAPI.new_plugin_info(uri, ARDOUR.PluginType.LV2)
	V.check(not info:isnil() and info.creator ~= "Unknown" and info.creator ~= "",
		"Ardour names the maker of " .. uri .. " " .. (info:isnil() and "(not found)" or info.creator))
end

-- The drum track and the melody track, recorded from generators that are
-- switched off once they have played (Ardour's Lua cannot remove a route):
-- from then on both are plain tracks with a region, as a musician's
-- session has them.
local kick_gen = V.audio_bus(s, "Kick generator")
kick_gen:add_processor_by_index(ARDOUR.LuaAPI.new_luaproc(s, "Vargo test kick drum"), 0, nil, true)
local melody_gen = V.midi_bus(s, "Melody generator")
melody_gen:add_processor_by_index(ARDOUR.LuaAPI.new_luaproc(s, "Vargo test melody"), 0, nil, true)
local drums = V.audio_track(s, "Drums")
local melody = V.midi_track(s, "Melody")
for _, route in ipairs({ kick_gen, melody_gen, drums, melody }) do
	route:output():disconnect_all(nil)
	route:input():disconnect_all(nil)
end
V.connect(kick_gen:output():audio(0), drums:input():audio(0))
V.connect(melody_gen:output():midi(0), melody:input():midi(0))
local arm = function(track, on)
	track:rec_enable_control():set_value(on and 1 or 0, PBD.GroupControlDisposition.NoGroup)
end
arm(drums, true)
arm(melody, true)
V.roll(s, V.seconds, true)
arm(drums, false)
arm(melody, false)
for _, generator in ipairs({ kick_gen, melody_gen }) do
	generator:output():disconnect_all(nil)
	generator:set_active(false, nil)
end
local taken = {}
for i, n in ipairs(V.track_notes(melody)) do taken[i] = n.note end
V.check(V.list(taken) == V.list(V.melody), "the melody track holds " .. V.list(taken))

-- PLAY is held high by a constant: a bus with swh's Constant Signal Generator.
local constant = V.audio_bus(s, "PLAY constant")
constant:output():disconnect_all(nil)
local generator = V.add_plugin(s, constant, "http://plugin.org.uk/swh-plugins/const")
ARDOUR.LuaAPI.set_processor_param(generator, 0, 1.0)

-- Each player on a MIDI track of its own, its gates on the side-chain input:
-- PLAY from the constant, KICK from the drum track; what it sends recorded
-- into a track.
local function player(name, preset, sequence)
	local track = V.midi_track(s, name)
	track:input():disconnect_all(nil)
	track:output():disconnect_all(nil)
	local proc = V.add_plugin(s, track, "urn:vargo:lv2:player")
	V.set_control(proc, V.player_controls, "sequence", sequence)
	V.set_control(proc, V.player_controls, "kick_input", 1)
	V.set_control(proc, V.player_controls, "loop", 1)
	V.set_control(proc, V.player_controls, "next_noteoff", 2)
	V.load_preset(proc, preset)
	local sidechain = V.sidechain(track, proc)
	V.check(sidechain:n_ports():n_audio() == 3, name .. "'s side-chain input has " .. sidechain:n_ports():n_audio() .. " audio ports, not PLAY, STOP and KICK")
	V.connect(constant:output():audio(0), sidechain:audio(0))
	V.connect(drums:output():audio(0), sidechain:audio(2))
	local played = V.midi_track(s, name .. " played")
	played:input():disconnect_all(nil)
	V.connect(track:output():midi(0), played:input():midi(0))
	arm(played, true)
	return played
end
local played_a = player("Player A", "Vargo test: note file A", 0)
local played_b = player("Player B", "Vargo test: note file B", 1)

-- The recorder on the melody track, REC from the constant.
local recorder = V.add_plugin(s, melody, "urn:vargo:lv2:recorder")
V.set_control(recorder, V.recorder_controls, "sequence", 1)
V.load_preset(recorder, "Vargo test: recorder file")
local rec_sidechain = V.sidechain(melody, recorder)
V.connect(constant:output():audio(0), rec_sidechain:audio(0))

V.wait(1000) -- the note files load in Ardour's worker
V.roll(s, V.seconds, true)
arm(played_a, false)
arm(played_b, false)

V.check_played("Player A (shared)", V.track_notes(played_a), V.looped(env("VARGO_NOTES_A")), V.hits)
V.check_played("Player B (own)", V.track_notes(played_b), V.looped(env("VARGO_NOTES_B")), V.hits)
local recorded = V.file_notes(env("VARGO_NOTES_R"))
V.check(recorded ~= nil and V.list(recorded) == V.list(V.melody),
	"the recorder's file holds " .. V.list(recorded or {}) .. "; expected " .. V.list(V.melody))

assert(s:save_state("", false, false, false, false, false) == 0, "Ardour cannot save the session")
close_session()
V.finish()
