ardour {
	["type"]    = "dsp",
	name        = "Vargo test kick drum",
	category    = "Instrument",
	license     = "MIT",
	description = [[A kick drum hit every half second of the transport, from 0.25 s: a 60 Hz sine that decays over 150 ms, so each hit crosses 0.2 several times.]]
}
function dsp_ioconfig () return { { audio_in = 0, audio_out = 1 } } end
local rate = 48000
function dsp_init (r) rate = r end
function dsp_run (ins, outs, n_samples)
	local out = outs[1]:array()
	local pos = Session:transport_sample()
	local rolling = Session:transport_rolling()
	local period = rate // 2
	for s = 1, n_samples do
		local v = 0
		if rolling then
			local t = (pos + s - 1) - rate // 4
			if t >= 0 then
				local k = t % period
				if k < rate * 0.15 then
					local x = k / rate
					v = 0.9 * math.exp(-x / 0.04) * math.sin(2 * math.pi * 60 * x)
				end
			end
		end
		out[s] = v
	end
end
