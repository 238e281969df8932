dv_add_bench(BM_Voices SOURCES BM_Voices.cpp LIBS dv::engine_audioloop)
