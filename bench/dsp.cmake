dv_add_bench(BM_GaloisReverb SOURCES BM_GaloisReverb.cpp LIBS dv::dsp)
dv_add_bench(BM_SampleRateConverter SOURCES BM_SampleRateConverter.cpp LIBS dv::dsp)
