-- Exports the saved session as Ardour's export does, in freewheel, faster
-- than real time: the recorder on the melody track appends the whole
-- melody once more.
local V = dofile(os.getenv("VARGO_DAW_SCRIPTS") .. "/common.lua")
local env = os.getenv

V.start_engine()
local s = load_session(env("VARGO_SESSION_DIR"), env("VARGO_SESSION_NAME"))
assert(s, "Ardour cannot open the saved session")
V.wait(1000) -- the note files load in Ardour's worker
local before = #(V.file_notes(env("VARGO_NOTES_R")) or {})
V.check(not s:cfg():get_realtime_export(), "Ardour is set to export in real time, not in freewheel")
local export = s:simple_export()
export:set_name("export")
export:set_folder(env("VARGO_SCRATCH"))
assert(export:set_preset("df340c53-88b5-4342-a1c8-58e0704872ea"), "Ardour has no export preset \"CD only\"")
V.check(export:run_export(), "Ardour's export failed")
local after = #(V.file_notes(env("VARGO_NOTES_R")) or {})
V.check(after - before == #V.melody, "the export recorded " .. (after - before) .. " notes, not " .. #V.melody)
-- After a Lua export Ardour 7.3 aborts in about one run of three, when the
-- session closes or a moment before, in the teardown of its own export
-- settings (glibc finds a double free in PortExportChannel's destructor,
-- reached from Session::destroy); a session without any plug-in of ours
-- does the same. So this process ends here, without closing the session;
-- the other two close theirs.
if V.failures == 0 then print("ok: the export recorded the whole melody") end
io.stdout:flush()
local pid = io.open("/proc/self/stat"):read("l"):match("^(%d+)")
os.execute("kill -KILL " .. pid)
