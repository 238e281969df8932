dv_add_bench(BM_PackInstall SOURCES BM_PackInstall.cpp LIBS dv::soundpacks dv::zip dv::foundation)
