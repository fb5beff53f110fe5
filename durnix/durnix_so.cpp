// libdurnix.so: every export comes from durnix_core, linked whole.
