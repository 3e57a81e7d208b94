<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:template match="/"><o><xsl:for-each select="//i"><xsl:sort select="@n"/><xsl:value-of select="."/></xsl:for-each></o></xsl:template></xsl:stylesheet>
