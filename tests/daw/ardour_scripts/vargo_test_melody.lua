ardour {
	["type"]    = "dsp",
	name        = "Vargo test melody",
	category    = "Instrument",
	license     = "MIT",
	description = [[Plays a fixed melody on MIDI channel 1 from the transport: note n of the list at 0.1 s + n times 0.3 s, each 0.2 s long.]]
}
function dsp_ioconfig () return { { midi_in = 0, midi_out = 1, audio_in = 0, audio_out = 0 } } end
local notes = { 60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79 }
local rate = 48000
function dsp_init (r) rate = r end
function dsp_run (_, _, n_samples)
	local cnt = 1
	if not Session:transport_rolling() then return end
	local pos = Session:transport_sample()
	for i, n in ipairs(notes) do
		local on = math.floor(rate * (0.1 + 0.3 * (i - 1)))
		local off = on + math.floor(rate * 0.2)
		if on >= pos and on < pos + n_samples then
			midiout[cnt] = { time = on - pos + 1, data = { 0x90, n, 100 } }; cnt = cnt + 1
		end
		if off >= pos and off < pos + n_samples then
			midiout[cnt] = { time = off - pos + 1, data = { 0x80, n, 0 } }; cnt = cnt + 1
		end
	end
end
