import warnings

# The extension module names its classes without a module prefix, which the
# interpreter reports with a DeprecationWarning while the types are created.
# Import it once here with that warning silenced, so that the suite (which
# turns warnings into errors) can run; test_module.py checks the warning
# itself.
with warnings.catch_warnings():
    warnings.filterwarnings("ignore", r"builtin type \w+ has no __module__ attribute", DeprecationWarning)
    import zelkor  # noqa: F401
