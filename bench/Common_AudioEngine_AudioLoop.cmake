dv_add_bench(BM_Voices SOURCES BM_Voices.cpp LIBS dv::engine_audioloop)
dv_add_bench(BM_DevicePath SOURCES BM_DevicePath.cpp LIBS dv::engine_audioloop dv::audio dv::foundation)
dv_add_bench(BM_Mixdown SOURCES BM_Mixdown.cpp LIBS dv::engine_audioloop)
